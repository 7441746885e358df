#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/markup/html_keywords.h"

namespace orvak {

struct HtmlAttribute {
    HtmlKeyword name = HtmlKeyword::kUnknown;
    std::optional<std::string> value;  ///< With its entities decoded.
};

struct HtmlTag {
    HtmlKeyword name = HtmlKeyword::kUnknown;
    bool isEnd = false;
    bool isSelfClosed = false;
    bool isSynthesized = false;  ///< The parser made it; the text does not hold it.
    std::vector<HtmlAttribute> attributes;

    // What selectors match, beside the name.
    std::string id;                    ///< In capitals.
    std::vector<std::string> classes;  ///< In capitals.
    std::string_view linkState;        ///< "link", "visited", "active" or "hover" for a link; else empty.

    /// The value of the first attribute of this name.
    std::optional<std::string_view> Find(HtmlKeyword attribute) const {
        const auto found = std::ranges::find(attributes, attribute, &HtmlAttribute::name);
        if (found == attributes.end() || !found->value) return std::nullopt;
        return *found->value;
    }
};

/// The first fault of a text. Reading goes on after it.
struct MarkupError {
    std::string message;
    size_t offset = 0;
};

}  // namespace orvak
