/*
 * Converts between colour text and colour values. Reading goes through ParseHtmlColor, which picks
 * hexadecimal digits, an absent colour or a name by how the text looks; StringToRGBA and
 * StringToRGB then drop the details that their results have no room for. Writing ends in HexText,
 * so all the writers share its padding and lower-case digits.
 */
#include "utils/markup/color_text.h"

#include <array>
#include <charconv>
#include <initializer_list>

#include "utils/numbers/conversions.h"
#include "utils/strings/format.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

struct NamedColor {
    std::string_view name;
    ColRGB color;
};

constexpr NamedColor kNamedColors[] = {
    {"aqua", {0, 255, 255}},     {"black", {0, 0, 0}},     {"blue", {0, 0, 255}},      {"cyan", {0, 255, 255}},
    {"fuchsia", {255, 0, 255}},  {"gold", {128, 128, 0}},  {"gray", {128, 128, 128}},  {"green", {0, 192, 0}},
    {"grey", {128, 128, 128}},   {"lime", {0, 255, 0}},    {"magenta", {255, 0, 255}}, {"maroon", {128, 0, 0}},
    {"navy", {0, 0, 128}},       {"olive", {128, 128, 0}}, {"purple", {128, 0, 128}},  {"red", {255, 0, 0}},
    {"silver", {192, 192, 192}}, {"teal", {0, 128, 128}},  {"white", {255, 255, 255}}, {"yellow", {255, 255, 0}},
};

// Leaves hasAlpha false, so OrAlpha can still put the caller's alpha in place of the opaque one.
std::optional<ParsedColor> ParseColorName(std::string_view text) {
    for (const auto& [name, color] : kNamedColors) {
        if (EqualsNoCase(text, name)) return ParsedColor{{color.r, color.g, color.b, ColRGBA::kOpaque}};
    }
    return std::nullopt;
}

std::optional<ParsedColor> ParseHexChannels(std::string_view digits) {
    // Up to four digits give one per channel, more give two. Five digits then make 2 channels and
    // nine leave a remainder, so both are refused, as is an empty text with its 0 channels.
    const size_t digitsPerChannel = digits.size() <= 4 ? 1 : 2;
    const size_t channelCount = digits.size() / digitsPerChannel;
    if (channelCount < 3 || channelCount > 4 || digits.size() % digitsPerChannel != 0) return std::nullopt;

    std::array<uint8_t, 4> channels{0, 0, 0, ColRGBA::kOpaque};
    for (size_t i = 0; i < channelCount; ++i) {
        const char* first = digits.data() + i * digitsPerChannel;
        const char* last = first + digitsPerChannel;
        // from_chars stops at the first character that is no hexadecimal digit, so a pointer short
        // of `last` means a bad one.
        if (std::from_chars(first, last, channels[i], 16).ptr != last) return std::nullopt;
        // Doubles the digit, so that f becomes 0xf * 0x11 = 0xff and 8 becomes 0x88.
        if (digitsPerChannel == 1) channels[i] = static_cast<uint8_t>(channels[i] * 0x11);
    }
    return ParsedColor{.color = {channels[0], channels[1], channels[2], channels[3]}, .hasAlpha = channelCount == 4};
}

std::string HexText(std::initializer_list<int> components) {
    std::string text = "#";
    for (const int component : components) StrAppendFormat(text, "%.2x", static_cast<unsigned>(component));
    return text;
}

}  // namespace

std::optional<ParsedColor> ParseHtmlColor(std::string_view text) {
    if (text.starts_with('#')) return ParseHexChannels(text.substr(1));
    if (text == "none" || text == "transparent") {
        // hasAlpha is set so that OrAlpha keeps this transparent instead of giving it the caller's
        // alpha.
        return ParsedColor{.color = kTransparentBlack, .hasAlpha = true, .isNone = true};
    }
    return ParseColorName(text);
}

std::optional<ColRGBA> StringToRGBA(std::string_view text) {
    const auto parsed = ParseHtmlColor(text);
    if (!parsed) return std::nullopt;
    return parsed->color;
}

// The alpha is lost, so "none" and "transparent" come out as plain black.
std::optional<ColRGB> StringToRGB(std::string_view text) {
    const auto color = StringToRGBA(text);
    if (!color) return std::nullopt;
    return ColRGB{color->r, color->g, color->b};
}

std::string RGBAToString(ColRGBA color, bool dropOpaqueAlpha) {
    if (dropOpaqueAlpha && color.a == ColRGBA::kOpaque) return RGBToString(color.r, color.g, color.b);
    return RGBAToString(color.r, color.g, color.b, color.a);
}

std::string RGBToString(ColRGBA color) {
    return RGBAToString(color, true);
}

std::string RGBAToString(int red, int green, int blue, int alpha) {
    return HexText({red, green, blue, alpha});
}

std::string RGBToString(int red, int green, int blue) {
    return HexText({red, green, blue});
}

// Truncates where ColRGBA::FromColor rounds: 127.6 is written as 7f here and becomes 128 there.
std::string RGBAFloatToString(float red, float green, float blue, float alpha) {
    return HexText({FloatToU8Clamped(red), FloatToU8Clamped(green), FloatToU8Clamped(blue), FloatToU8Clamped(alpha)});
}

std::string RGBFloatToString(float red, float green, float blue) {
    return HexText({FloatToU8Clamped(red), FloatToU8Clamped(green), FloatToU8Clamped(blue)});
}

}  // namespace orvak
