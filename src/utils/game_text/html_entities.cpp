/*
 * Reads HTML entities into characters and, the other way, writes markup as entities. Both decoders
 * run the same loop: copy up to the next "&", let ParseHtmlEntity read what stands there, append
 * the result and drop what was read. DecodeHtmlEntities appends UTF-8, GetHtmlDecodedStr one
 * Latin-1 byte. A length of 0 means that no entity was read; a code point of 0 with a length means
 * an unknown name.
 */
#include "utils/game_text/html_entities.h"

#include <algorithm>

#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

struct NamedEntity {
    std::string_view name;
    char32_t codePoint;
};

// "nbsp" gives 32 and not 160, to agree with ConsumeNumber, which also reads 160 as a plain space.
constexpr NamedEntity kNamedEntities[] = {
    {"AElig", 198},   {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192}, {"Aring", 197},  {"Atilde", 195},
    {"Auml", 196},    {"Ccedil", 199},  {"Dagger", 8225}, {"Eacute", 201}, {"Ecirc", 202},  {"Egrave", 200},
    {"Eth", 208},     {"Euml", 203},    {"Iacute", 205},  {"Icirc", 206},  {"Igrave", 204}, {"Iuml", 207},
    {"Ntilde", 209},  {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210}, {"Oslash", 216}, {"Otilde", 213},
    {"Ouml", 214},    {"THORN", 222},   {"Uacute", 218},  {"Ucirc", 219},  {"Ugrave", 217}, {"Uuml", 220},
    {"Yacute", 221},  {"aacute", 225},  {"acirc", 226},   {"aelig", 230},  {"agrave", 224}, {"amp", 38},
    {"apos", 39},     {"aring", 229},   {"atilde", 227},  {"auml", 228},   {"bdquo", 8222}, {"bull", 8226},
    {"bullet", 8226}, {"ccedil", 231},  {"cent", 162},    {"copy", 169},   {"curren", 164}, {"dagger", 8224},
    {"deg", 176},     {"divide", 247},  {"eacute", 233},  {"ecirc", 234},  {"egrave", 232}, {"eth", 240},
    {"euml", 235},    {"euro", 8364},   {"frac12", 189},  {"frac14", 188}, {"frac34", 190}, {"gt", 62},
    {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},   {"iexcl", 161},  {"igrave", 236}, {"iquest", 191},
    {"iuml", 239},    {"lang", 8249},   {"laquo", 171},   {"ldquo", 8220}, {"lsquo", 8216}, {"lt", 60},
    {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"nbsp", 32},    {"ndash", 8211}, {"ntilde", 241},
    {"oacute", 243},  {"ocirc", 244},   {"ograve", 242},  {"oslash", 248}, {"otilde", 245}, {"ouml", 246},
    {"para", 182},    {"permil", 8240}, {"plusmn", 177},  {"pound", 163},  {"quot", 34},    {"rang", 8250},
    {"raquo", 187},   {"rdquo", 8221},  {"reg", 174},     {"rsquo", 8217}, {"sbquo", 8218}, {"sect", 167},
    {"sup1", 185},    {"sup2", 178},    {"sup3", 179},    {"szlig", 223},  {"thorn", 254},  {"times", 215},
    {"trade", 8482},  {"uacute", 250},  {"ucirc", 251},   {"ugrave", 249}, {"uuml", 252},   {"yacute", 253},
    {"yen", 165},     {"yuml", 255},
};
// ConsumeName searches by halves, so an entry out of order could not be found reliably. Capitals
// sort before small letters: "Yacute" precedes "aacute".
static_assert(std::ranges::is_sorted(kNamedEntities, {}, &NamedEntity::name));

constexpr char32_t kNonBreakingSpace = 160;
constexpr char32_t kLastLatin1 = 255;

/// What follows "&#"; 0 for a number that may not be written so.
char32_t ConsumeNumber(std::string_view& text) {
    const bool hex = ConsumePrefix(text, "x");
    const uint32_t number = ParseU32(ConsumeWhile(text, hex ? IsHexDigit : IsAsciiDigit), hex ? 16 : 10).value;
    if (number == kNonBreakingSpace) return ' ';
    // Printable ASCII and numbers above 160 pass; the control ranges 0 to 31 and 127 to 159 do
    // not. So 65 gives "A" and 10 gives 0.
    return number > kNonBreakingSpace || IsAsciiPrint(static_cast<int>(number)) ? number : 0;
}

char32_t ConsumeName(std::string_view& text) {
    const std::string_view name = ConsumeWhile(text, IsAsciiAlnum);
    const auto* entity = std::ranges::lower_bound(kNamedEntities, name, {}, &NamedEntity::name);
    // lower_bound gives the first name not less than the one sought, hence the test for equality.
    // An unknown name is still used up, so "&foo;" yields code point 0 with length 5.
    return entity != std::end(kNamedEntities) && entity->name == name ? entity->codePoint : 0;
}

}  // namespace

HtmlEntity ParseHtmlEntity(std::string_view text) {
    std::string_view rest = text;
    char32_t codePoint = 0;
    if (ConsumePrefix(rest, "&#")) {
        codePoint = ConsumeNumber(rest);
        if (codePoint == 0) return {};
    } else if (ConsumePrefix(rest, "&") && IsAsciiAlpha(CharAt(rest, 0))) {
        codePoint = ConsumeName(rest);
    } else {
        return {};
    }
    // "&lt" without its semicolon is no entity. In "&lt;b", 5 bytes less the 1 left over give
    // length 4.
    return ConsumePrefix(rest, ";") ? HtmlEntity{codePoint, text.size() - rest.size()} : HtmlEntity();
}

std::string DecodeHtmlEntities(std::string_view text) {
    std::string decoded;
    for (decoded += ConsumeUntil(text, "&"); !text.empty(); decoded += ConsumeUntil(text, "&")) {
        const HtmlEntity entity = ParseHtmlEntity(text);
        // What is appended is not read again, so "&amp;lt;" becomes "&lt;" and stays so.
        decoded += entity.length == 0 ? "&" : Utf8ToChar(entity.codePoint);
        // Without an entity just the "&" goes; a step of 0 would keep the loop from ending.
        text.remove_prefix(std::max<size_t>(entity.length, 1));
    }
    return decoded;
}

std::string GetHtmlDecodedStr(std::string_view text) {
    std::string decoded;
    for (decoded += ConsumeUntil(text, "&"); !text.empty(); decoded += ConsumeUntil(text, "&")) {
        HtmlEntity entity = ParseHtmlEntity(text);
        // A bare "&" of length 1 leaves the rest of the entity to be copied as plain text, so
        // "&euro;", 8364, comes out as it was written.
        if (entity.codePoint == 0 || entity.codePoint > kLastLatin1) entity = {'&', 1};
        decoded += static_cast<char>(entity.codePoint);
        text.remove_prefix(entity.length);
    }
    return decoded;
}

std::string GetHtmlEncodedStr(std::string_view text) {
    return StringEditor().AddHtmlEncoded(text, {HtmlOption::kEncodeQuotes, HtmlOption::kKeepAddresses}).DetachStr();
}

}  // namespace orvak
