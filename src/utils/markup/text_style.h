#pragma once

#include <cstdint>
#include <string>

#include "utils/containers/flags.h"
#include "utils/markup/text_output.h"

namespace orvak {

inline constexpr int kDefaultFontSize = 12;
inline constexpr WhitespaceMode kPreformatted{false, true, true};
inline constexpr WhitespaceMode kLinesKept{true, true, false};

/// How text looks at one point of the markup.
struct HtmlStyleRecord {
    ColRGBA color = kOpaqueWhite;
    ColRGBA background;
    ColRGBA canvas = kOpaqueBlack;
    std::string font;
    int size = kDefaultFontSize;
    bool strike = false;
    bool blink = false;
    bool underline = false;
    bool italic = false;
    bool bold = false;
    AlignmentEnum alignment = AlignmentEnum::kLeft;
    VertAlignmentEnum vertAlignment = VertAlignmentEnum::kBottom;
    WhitespaceMode whitespace;
    TextMargins margins;
    int height = 0;
    int width = 0;
    TextShadow shadow;
    TextOutline outline;
    float lineHeight = 1.2f;
};

enum class StyleField : uint32_t {
    kColor = 1 << 0,
    kBackground = 1 << 1,
    kCanvas = 1 << 2,
    kFont = 1 << 3,
    kSize = 1 << 4,
    kStrike = 1 << 5,
    kBlink = 1 << 6,
    kUnderline = 1 << 7,
    kItalic = 1 << 8,
    kBold = 1 << 9,
    kAlignment = 1 << 10,
    kVertAlignment = 1 << 11,
    kWhitespace = 1 << 12,
    kShadow = 1 << 13,
    kOutline = 1 << 14,
    kLineHeight = 1 << 15,
};

/// The style inside an element, and which of its fields the element sets. Once it has been applied it holds the style
/// around the element instead, to be put back at its end.
struct StyleChange {
    HtmlStyleRecord style;
    Flags<StyleField> fields;
    LinkColors linkColors;
};

/// The current style, which tells the output of each change.
class TextStyle {
public:
    explicit TextStyle(TextOutput& output) : output(output) {}

    /// With `force`, the colours, the font, the size and the switches are sent even when they stay as they are.
    void Apply(StyleChange& change, bool force);
    void Restore(StyleChange& change);

    /// The output hears of what is written here only when it is forced, or an element changes it.
    HtmlStyleRecord current;
    /// The next background or canvas colour is sent even when it is no change.
    bool forcesBackground = true;

private:
    TextOutput& output;
};

/// Between points and the sizes 1 to 8 of `<font>`.
int FontSizeToIndex(int points);
int FontIndexToSize(int index);

}  // namespace orvak
