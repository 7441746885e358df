#pragma once

#include <span>
#include <string_view>

#include "utils/markup/html_tag.h"
#include "utils/markup/style_parser.h"
#include "utils/markup/text_style.h"

namespace orvak {

/// What a start tag changes: by its own nature, by its attributes and by the style sheets, each over the one before. It
/// also fills in the tag's id, classes and link state. The rules are found within `budget`.
StyleChange ComputeTagStyle(HtmlTag& tag, std::span<const HtmlTag> ancestors, const HtmlStyleRecord& around,
                            StyleParser& sheets, std::string_view basePath, MatchBudget& budget);

}  // namespace orvak
