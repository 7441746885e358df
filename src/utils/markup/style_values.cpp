/*
 * Turns the value of one property into typed declarations. ReadStyleValue looks for "inherit",
 * then for the property among the shorthands, and otherwise calls ReadProperty, whose table gives
 * a reader, a complaint and whether a bad value ends the reading. The readers take tokens from the
 * scanner and give a value, or none if the tokens do not fit. A shorthand reader gives an array by
 * position, and each part filled in becomes a declaration of its own. A property in neither table
 * keeps its raw text.
 */
#include "utils/markup/style_values.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using Type = StyleValue::Type;
using Kind = StyleScanner::Kind;
using OptionalValue = std::optional<StyleValue>;

constexpr float kMediumFontIndex = 3;

StyleValue Symbol(std::string_view text) {
    return {.type = Type::kSymbol, .text = std::string(text)};
}

// Values that are words.

struct Word {
    std::string_view name;
    float number;
    Type type = Type::kNumber;
};

constexpr Word kFontWeights[] = {
    {"normal", 400}, {"bold", 700}, {"bolder", 150, Type::kPercent}, {"lighter", 50, Type::kPercent}};
constexpr Word kFontSizes[] = {
    {"smaller", -1, Type::kSizeStep},
    {"larger", 1, Type::kSizeStep},
    {"xx-small", 1},
    {"xx_small", 1},
    {"x-small", 2},
    {"x_small", 2},
    {"small", 3},
    {"medium", 4},
    {"large", 5},
    {"x-large", 6},
    {"x_large", 6},
    {"xx-large", 7},
    {"xx_large", 7},
};
constexpr Word kDecorations[] = {
    {"underline", kUnderlineDecoration},
    {"overline", kOverlineDecoration},
    {"line-through", kLineThroughDecoration},
    {"line_through", kLineThroughDecoration},
    {"blink", kBlinkDecoration},
    {"none", 0},
};
constexpr Word kAlignments[] = {{"left", 0}, {"center", 1}, {"right", 2}, {"justify", 3}};
constexpr Word kVertAlignments[] = {
    {"top", kVertAlignmentBase}, {"middle", kVertAlignmentBase + 1}, {"bottom", kVertAlignmentBase + 2}};
constexpr Word kOutlineStyles[] = {{"normal", 0}, {"sharp", TextOutline::kSharp}, {"square", TextOutline::kSquare}};

OptionalValue TakeWord(StyleScanner& scanner, std::span<const Word> words) {
    for (const Word& word : words) {
        if (scanner.SkipName(word.name)) return StyleValue{word.type, word.number};
    }
    return std::nullopt;
}

// Binds a table to a function of the form that Property::read needs, so word lists can stand in
// kProperties beside the other readers.
template <const auto& kWords>
OptionalValue ReadWord(StyleSource& source) {
    return TakeWord(source.scanner, kWords);
}

/// The bits of all the words that follow; nothing when another name is among them.
OptionalValue TakeWordBits(StyleScanner& scanner, std::span<const Word> words) {
    // "underline overline" gives 1 | 2 = 3, and "none" adds no bit. The loop stops at the first
    // token that is not in the table; if that is a name, it is an unknown word.
    int bits = 0;
    while (const OptionalValue word = TakeWord(scanner, words)) bits |= static_cast<int>(word->number);
    if (scanner.Is(Kind::kName)) return std::nullopt;
    return StyleValue{.number = static_cast<float>(bits)};
}

OptionalValue ReadDecoration(StyleSource& source) {
    return TakeWordBits(source.scanner, kDecorations);
}

OptionalValue ReadOutlineStyle(StyleSource& source) {
    if (!source.scanner.Is(Kind::kName)) return std::nullopt;
    // An unknown word gives 0 here instead of a failure, and ParseDeclarationEnd passes over what
    // is left.
    return TakeWordBits(source.scanner, kOutlineStyles).value_or(StyleValue());
}

OptionalValue ReadWhiteSpace(StyleSource& source) {
    for (const std::string_view word : {"normal", "nowrap", "pre", "pre-wrap", "pre-line"}) {
        if (source.scanner.SkipName(word)) return Symbol(word);
    }
    return std::nullopt;
}

// Numbers.

OptionalValue ReadLength(StyleSource& source) {
    return source.scanner.TakeNumber();
}

OptionalValue ReadSize(StyleSource& source) {
    // "auto" is stored as the plain number 0, the same value that a written 0 gives.
    return source.scanner.SkipName("auto") ? StyleValue() : ReadLength(source);
}

OptionalValue ReadPixels(StyleSource& source) {
    OptionalValue length = ReadLength(source);
    // Only the type changes, with no conversion: "3" and "3px" both give 3 pixels.
    if (length) length->type = Type::kPixels;
    return length;
}

OptionalValue ReadLineHeight(StyleSource& source) {
    // Copied before ReadLength moves the scanner on. Number() keeps the last number scanned, so
    // its type counts only together with the test for a number token.
    const Type type = source.scanner.Number().type;
    if (!source.scanner.Is(Kind::kNumber) || (type != Type::kNumber && type != Type::kPercent && type != Type::kEm))
        return std::nullopt;
    // The accepted forms all become a plain factor: "150%", "1.5em" and "1.5" give 1.5.
    return StyleValue{.number = ReadLength(source)->number / (type == Type::kPercent ? 100.0f : 1.0f)};
}

// Fonts.

OptionalValue ReadFontStyle(StyleSource& source) {
    if (source.scanner.SkipName("italic") || source.scanner.SkipName("oblique")) return Symbol("italic");
    return source.scanner.SkipName("normal") ? OptionalValue(Symbol("normal")) : std::nullopt;
}

OptionalValue ReadFontWeight(StyleSource& source) {
    // A number with a unit is refused, which lets ReadFont leave "12pt" for the size.
    const bool isPlainNumber = source.scanner.Is(Kind::kNumber) && source.scanner.Number().type == Type::kNumber;
    return isPlainNumber ? ReadLength(source) : ReadWord<kFontWeights>(source);
}

OptionalValue ReadFontSize(StyleSource& source) {
    return source.scanner.Is(Kind::kNumber) ? ReadLength(source) : ReadWord<kFontSizes>(source);
}

// Joins the names with bare commas: Arial, "Times New Roman" gives "Arial,Times New Roman". Of an
// unquoted name of several words only the first is kept, since each word is a token and no comma
// follows it.
OptionalValue ReadFontFamily(StyleSource& source) {
    std::optional<std::string> families = source.scanner.TakeName();
    if (!families) return std::nullopt;
    while (source.scanner.Skip(',') && source.scanner.Is(Kind::kName)) *families += ',' + *source.scanner.TakeName();
    return Symbol(*families);
}

// Colours and files.

uint8_t ReadColorComponent(StyleScanner& scanner, float scale = 1) {
    const Type type = scanner.Number().type;
    if (!scanner.Is(Kind::kNumber) || (type != Type::kNumber && type != Type::kPercent))
        scanner.Fail("invalid rgb value");
    const float number = scanner.TakeNumber()->number;
    scanner.Skip(',');
    return FloatToU8Clamped(type == Type::kPercent ? number * ColRGBA::kOpaque / 100 : number * scale + 0.5f);
}

ColRGBA ReadRgbArguments(StyleScanner& scanner, bool isRgba) {
    if (!scanner.Skip('(')) scanner.Fail(isRgba ? "expected rgba() arguments" : "expected rgb() arguments");
    // A braced list is evaluated from left to right, so the components are read in the order of
    // the text; the arguments of a plain call would have no fixed order.
    ColRGBA color{ReadColorComponent(scanner), ReadColorComponent(scanner), ReadColorComponent(scanner),
                  ColRGBA::kOpaque};
    // The alpha of rgba() is a share from 0 to 1 and must be there. rgb() takes an optional fourth
    // number on the scale of the colours.
    if (isRgba || scanner.Is(Kind::kNumber)) color.a = ReadColorComponent(scanner, isRgba ? ColRGBA::kOpaque : 1);
    if (!scanner.Skip(')')) scanner.Fail("expected end of rgb() arguments");
    return color;
}

OptionalValue ReadColor(StyleSource& source) {
    StyleScanner& scanner = source.scanner;
    const bool isRgba = scanner.SkipName("rgba");
    if (isRgba || scanner.SkipName("rgb"))
        return StyleValue{.type = Type::kColor, .color = ReadRgbArguments(scanner, isRgba)};
    const auto color = scanner.Is(Kind::kName) || scanner.Is(Kind::kHash) ? StringToRGBA(scanner.Text()) : std::nullopt;
    if (!color) return std::nullopt;
    // Moves on only once the token has proved to be a colour.
    scanner.NextToken();
    return StyleValue{.type = Type::kColor, .color = *color};
}

OptionalValue ReadUrl(StyleSource& source) {
    StyleScanner& scanner = source.scanner;
    const bool isBracketed = scanner.SkipName("url");
    if (isBracketed && !scanner.Skip('(')) return std::nullopt;
    // The path must be a single name token, so one with a dot or a slash needs quotes.
    if (!scanner.Is(Kind::kName)) return std::nullopt;

    std::string path = scanner.Text();
    // A path with a colon, such as one with a scheme, is used as it is. Others get the base path,
    // with a slash added if it lacks one: "skin" and "a.png" give "skin/a.png".
    if (path.find(':') == path.npos && !source.basePath.empty()) {
        path = StrCat(source.basePath, source.basePath.ends_with('/') ? "" : "/", path);
    }
    // Reported while the path is still the current token, so that the message names it. This
    // report does not fail the reading.
    scanner.ReportError(source.validator.ValidateResourceFile(path));
    scanner.NextToken();
    if (isBracketed && !scanner.Skip(')')) return std::nullopt;
    return StyleValue{.type = Type::kUrl, .text = std::move(path)};
}

OptionalValue ReadImage(StyleSource& source) {
    return source.scanner.SkipName("none") ? StyleValue() : ReadUrl(source);
}

StyleValue ReadRawText(StyleSource& source) {
    StyleScanner& scanner = source.scanner;
    // A token starts before its white space, so the slice may begin with space, which is trimmed,
    // but holds none before the token that ends it. A semicolon inside quotes is part of a string
    // token and does not end the text.
    const size_t start = scanner.TokenStart();
    while (!scanner.Is(';') && !scanner.Is('}') && !scanner.Is(Kind::kEnd) && !scanner.Is(Kind::kError)) {
        if (!scanner.IsName("url")) {
            scanner.NextToken();
        } else if (!ReadUrl(source)) {
            break;
        }
    }
    return Symbol(TrimLeadingSpace(scanner.Source().substr(start, scanner.TokenStart() - start)));
}

// Properties with one value.

enum class OnError : bool { kFails, kGoesOn };

struct Property {
    std::string_view name;
    OptionalValue (*read)(StyleSource&);
    std::string_view complaint;
    // kFails throws and so ends the reading; kGoesOn reports the complaint and gives the number 0.
    OnError onError = OnError::kFails;
};

constexpr std::string_view kBadColor = "invalid color value";
constexpr std::string_view kBadMargin = "invalid margin length";

constexpr Property kProperties[] = {
    {"color", ReadColor, kBadColor},
    {"background-color", ReadColor, kBadColor},
    {"background-image", ReadImage, ""},
    {"font-family", ReadFontFamily, "invalid font family"},
    {"font-style", ReadFontStyle, "invalid font style"},
    {"font-weight", ReadFontWeight, "invalid font weight"},
    {"font-size", ReadFontSize, "invalid font size"},
    {"line-height", ReadLineHeight, "invalid line height"},
    {"text-decoration", ReadDecoration, "invalid decoration"},
    {"text-align", ReadWord<kAlignments>, "invalid alignment"},
    {"vertical-align", ReadWord<kVertAlignments>, "invalid vertical alignment"},
    {"white-space", ReadWhiteSpace, "invalid white-space"},
    {"text-indent", ReadLength, "invalid indent length", OnError::kGoesOn},
    {"margin-left", ReadLength, kBadMargin, OnError::kGoesOn},
    {"margin-right", ReadLength, kBadMargin, OnError::kGoesOn},
    {"margin-top", ReadLength, kBadMargin, OnError::kGoesOn},
    {"margin-bottom", ReadLength, kBadMargin, OnError::kGoesOn},
    {"width", ReadSize, "invalid size", OnError::kGoesOn},
    {"height", ReadSize, "invalid size", OnError::kGoesOn},
    {"text-shadow-x", ReadPixels, "invalid number"},
    {"text-shadow-y", ReadPixels, "invalid number"},
    {"text-shadow-blur", ReadPixels, "invalid number"},
    {"text-shadow-color", ReadColor, kBadColor},
    {"-qx-text-outline-width", ReadPixels, "invalid width"},
    {"-qx-text-outline-color", ReadColor, kBadColor},
    {"-qx-text-outline-style", ReadOutlineStyle, "invalid style"},
};

StyleValue ReadProperty(std::string_view name, StyleSource& source) {
    const Property* property = std::ranges::find(kProperties, name, &Property::name);
    if (property == std::end(kProperties)) return ReadRawText(source);
    if (OptionalValue value = property->read(source)) return std::move(*value);
    if (property->onError == OnError::kFails) source.scanner.Fail(property->complaint);
    source.scanner.ReportError(property->complaint);
    return {};
}

// Shorthands. Each reader gives a value, or none, for each of its parts.

constexpr size_t kMostParts = 5;
using PartValues = std::array<OptionalValue, kMostParts>;

PartValues ReadBackground(StyleSource& source) {
    if (source.scanner.SkipName("none")) return {StyleValue(), StyleValue()};
    // Anything but a url is read as a colour. The image is then left undeclared, so a weaker rule
    // for it can still win.
    if (!source.scanner.IsName("url")) return {ReadProperty("color", source)};
    OptionalValue image = ReadUrl(source);
    if (!image) source.scanner.Fail("bad url");
    return {std::nullopt, std::move(image)};
}

PartValues ReadFont(StyleSource& source) {
    // The pieces have a fixed order, and a reader that finds nothing leaves the token for the
    // next. "bold 12pt/1.5 Arial" gives style normal, weight 700, 12 points, line height 1.5 and
    // family Arial. A missing piece gets a default, except the line height, which stays
    // undeclared.
    const StyleValue style = ReadFontStyle(source).value_or(Symbol("normal"));
    const StyleValue weight = ReadFontWeight(source).value_or(Symbol("normal"));
    const OptionalValue size = ReadFontSize(source);
    OptionalValue lineHeight;
    if (size && source.scanner.Skip('/')) lineHeight = ReadProperty("line-height", source);
    return {style, weight, size.value_or(StyleValue{.number = kMediumFontIndex}), lineHeight,
            ReadFontFamily(source).value_or(Symbol(""))};
}

PartValues ReadMargin(StyleSource& source) {
    const StyleValue top = ReadProperty("margin-top", source);
    // A missing side copies another: "1px 2px" gives 1, 2, 1 and 2 for top, right, bottom and
    // left.
    const StyleValue right = ReadLength(source).value_or(top);
    const StyleValue bottom = ReadLength(source).value_or(top);
    return {top, right, bottom, ReadLength(source).value_or(right)};
}

PartValues ReadShadow(StyleSource& source) {
    // The three lengths are optional and fill up in the order of the text, but the colour is
    // required. In "2px 2px red" the blur stays undeclared.
    PartValues values{ReadPixels(source), ReadPixels(source), ReadPixels(source)};
    if (source.scanner.Is(Kind::kNumber)) source.scanner.Fail("invalid color");
    values[3] = ReadProperty("color", source);
    return values;
}

bool AtValueEnd(const StyleScanner& scanner) {
    return scanner.Is(Kind::kEnd) || scanner.Is(Kind::kError) || scanner.Is(';') || scanner.Is('!') || scanner.Is('}');
}

PartValues ReadOutline(StyleSource& source) {
    StyleScanner& scanner = source.scanner;
    OptionalValue width;
    OptionalValue color;
    // Each round returns, throws, or fills in the width or the colour, and neither is filled
    // twice, so the loop ends. "2px black" fills the width, then the colour, and returns at the
    // token after it. A style word or "none" closes the value at once.
    for (;;) {
        if (scanner.Is(Kind::kNumber)) {
            if (width) scanner.Fail(color ? "invalid style" : "invalid color");
            width = ReadPixels(source);
        } else if (scanner.SkipName("none")) {
            // Unless a width and a colour were both read before it, "none" gives a width of 0
            // pixels.
            return {width && color ? width : StyleValue{Type::kPixels}, color};
        } else if (scanner.SkipName("normal")) {
            return {width, color, StyleValue()};
        } else if (std::ranges::any_of(kOutlineStyles, [&](const Word& word) { return scanner.IsName(word.name); })) {
            const OptionalValue style = TakeWordBits(scanner, kOutlineStyles);
            if (!style) scanner.Fail("invalid style");
            return {width, color, style};
        } else if (color || (width && AtValueEnd(scanner))) {
            return {width, color};
        } else if (color = ReadColor(source); !color) {
            scanner.Fail("invalid style");
        }
    }
}

struct Shorthand {
    std::string_view name;
    PartValues (*read)(StyleSource&);
    // In the order in which `read` gives the values; the first empty name ends the list.
    std::array<std::string_view, kMostParts> parts;
};

constexpr Shorthand kShorthands[] = {
    {"background", ReadBackground, {"background-color", "background-image"}},
    {"font", ReadFont, {"font-style", "font-weight", "font-size", "line-height", "font-family"}},
    {"margin", ReadMargin, {"margin-top", "margin-right", "margin-bottom", "margin-left"}},
    {"text-shadow", ReadShadow, {"text-shadow-x", "text-shadow-y", "text-shadow-blur", "text-shadow-color"}},
    {"-qx-text-outline", ReadOutline, {"-qx-text-outline-width", "-qx-text-outline-color", "-qx-text-outline-style"}},
};

}  // namespace

std::vector<StyleDeclaration> ReadStyleValue(std::string_view property, StyleSource& source) {
    // Taken ahead of the readers, since ReadFontFamily, for one, would accept the word as a name.
    const bool inherits = source.scanner.SkipName("inherit");
    const Shorthand* shorthand = std::ranges::find(kShorthands, property, &Shorthand::name);
    if (shorthand == std::end(kShorthands)) {
        return {{std::string(property), inherits ? StyleValue() : ReadProperty(property, source), false, inherits}};
    }

    const PartValues values = inherits ? PartValues() : shorthand->read(source);
    std::vector<StyleDeclaration> declarations;
    for (size_t index = 0; index < kMostParts && !shorthand->parts[index].empty(); ++index) {
        // A part without a value is left out, so that it does not override other rules. With
        // "inherit" all parts are kept, because each must beat weaker rules for ElementStyle::Find
        // to give null instead of their value.
        if (!inherits && !values[index]) continue;
        declarations.push_back(
            {std::string(shorthand->parts[index]), values[index].value_or(StyleValue()), false, inherits});
    }
    return declarations;
}

}  // namespace orvak
