#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utils/markup/col_rgba.h"
#include "utils/markup/html_keywords.h"

namespace orvak {

struct StyleValue {
    enum class Type : uint8_t {
        kNumber = 0,
        kSymbol = 1,  ///< `text` is a keyword, a font family or a value's raw text.
        kUrl = 2,
        kColor = 3,
        kPercent = 4,
        kSizeStep = 5,  ///< Font sizes up or down.
        kEm = 6,
        kEx = 7,
        kPixels = 8,
        kPoints = 9,
    };

    Type type = Type::kNumber;
    float number = 0;
    std::string text;
    ColRGBA color;
};

// The bits of a `text-decoration`.
inline constexpr int kUnderlineDecoration = 1;
inline constexpr int kOverlineDecoration = 2;
inline constexpr int kLineThroughDecoration = 4;
inline constexpr int kBlinkDecoration = 8;

/// `vertical-align` holds a `VertAlignmentEnum` plus this.
inline constexpr int kVertAlignmentBase = 4;

/// Describes one element. What is empty or unknown may be anything.
struct SelectorPart {
    HtmlKeyword element = HtmlKeyword::kUnknown;
    std::string id;
    std::string className;
    std::string pseudoClass;

    bool operator==(const SelectorPart&) const = default;
};

/// From the outermost ancestor to the element itself. An empty one matches every element.
using Selector = std::vector<SelectorPart>;

struct StyleDeclaration {
    std::string property;
    StyleValue value;
    bool isImportant = false;
    bool inherits = false;
};

/// Each of the selectors takes all of the declarations.
struct StyleBlock {
    std::vector<Selector> selectors;
    std::vector<StyleDeclaration> declarations;
};

}  // namespace orvak
