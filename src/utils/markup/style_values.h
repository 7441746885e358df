#pragma once

#include <string_view>
#include <vector>

#include "utils/markup/style_rule.h"
#include "utils/markup/style_scanner.h"
#include "utils/markup/text_output.h"

namespace orvak {

/// A style sheet that is being read.
struct StyleSource {
    StyleScanner scanner;
    std::string_view basePath;  ///< Goes before a relative url().
    TextOutput& validator;      ///< Is asked about each url().
};

/// Reads the value after a property's colon. A shorthand gives a declaration for each of its parts, and a property that
/// is none of ours keeps its raw text. Throws `StyleFailure`.
std::vector<StyleDeclaration> ReadStyleValue(std::string_view property, StyleSource& source);

}  // namespace orvak
