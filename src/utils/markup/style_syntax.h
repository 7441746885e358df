#pragma once

#include <vector>

#include "utils/markup/style_values.h"

// The grammar of style sheets: a subset of CSS in which white space inside a selector means nothing. Each function
// throws `StyleFailure` when it cannot go on.

namespace orvak {

/// Adds each block as soon as its declarations are read. Whatever cannot begin a selector ends the sheet.
void ParseRules(StyleSource& source, std::vector<StyleBlock>& blocks);

std::vector<Selector> ParseSelectors(StyleScanner& scanner);

/// Up to a "}" or the end.
std::vector<StyleDeclaration> ParseDeclarations(StyleSource& source);

}  // namespace orvak
