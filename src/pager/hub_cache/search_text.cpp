/*
 * Reduces marked-up text to ASCII words for searching. `NormalizeSearchText` reads from the front
 * and picks a branch by the next byte, while `SearchWords` collects the output and shortens a run
 * of separators to one space. Entities, UTF-8 characters and stray bytes outside ASCII go through
 * the same Windows-1252 table, so a letter gets the same spelling however it was written.
 */
#include "pager/hub_cache/search_text.h"

#include <algorithm>
#include <array>
#include <optional>

#include "utils/game_text/html_entities.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::pager {
namespace {

/// Characters from here on are not ASCII.
constexpr char32_t kFirstNonAscii = 0x80;

struct Transliteration {
    unsigned char byte;
    std::string_view ascii;
};

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no printable character in Windows-1252 and no entry
// here, so they look up as empty text, which `Foreign` takes as a separator.
constexpr Transliteration kTransliterations[] = {
    {0x80, "E"},    {0x82, ","},   {0x83, "f"},  {0x84, ",,"}, {0x85, "..."}, {0x86, "t"},  {0x87, "t"},
    {0x88, "^"},    {0x89, "%o"},  {0x8A, "S"},  {0x8B, "<"},  {0x8C, "OE"},  {0x8E, "Z"},  {0x91, "'"},
    {0x92, "'"},    {0x93, "\""},  {0x94, "\""}, {0x95, "-"},  {0x96, "-"},   {0x97, "--"}, {0x98, "~"},
    {0x99, "(tm)"}, {0x9A, "s"},   {0x9B, ">"},  {0x9C, "oe"}, {0x9E, "z"},   {0x9F, "Y"},  {0xA0, " "},
    {0xA1, "!"},    {0xA2, "c"},   {0xA3, "f"},  {0xA4, "o"},  {0xA5, "Y"},   {0xA6, "|"},  {0xA7, "S"},
    {0xA8, ".."},   {0xA9, "(c)"}, {0xAA, "a"},  {0xAB, "<<"}, {0xAC, "-"},   {0xAD, "-"},  {0xAE, "(r)"},
    {0xAF, "_"},    {0xB0, "deg"}, {0xB1, "+-"}, {0xB2, "2"},  {0xB3, "3"},   {0xB4, "'"},  {0xB5, "u"},
    {0xB6, "P"},    {0xB7, "."},   {0xB8, ","},  {0xB9, "1"},  {0xBA, "0"},   {0xBB, ">>"}, {0xBC, "1/4"},
    {0xBD, "1/2"},  {0xBE, "3/4"}, {0xBF, "?"},  {0xC0, "A"},  {0xC1, "A"},   {0xC2, "A"},  {0xC3, "A"},
    {0xC4, "A"},    {0xC5, "A"},   {0xC6, "AE"}, {0xC7, "C"},  {0xC8, "E"},   {0xC9, "E"},  {0xCA, "E"},
    {0xCB, "E"},    {0xCC, "I"},   {0xCD, "I"},  {0xCE, "I"},  {0xCF, "I"},   {0xD0, "D"},  {0xD1, "N"},
    {0xD2, "O"},    {0xD3, "O"},   {0xD4, "O"},  {0xD5, "O"},  {0xD6, "O"},   {0xD7, "x"},  {0xD8, "O"},
    {0xD9, "U"},    {0xDA, "U"},   {0xDB, "U"},  {0xDC, "U"},  {0xDD, "Y"},   {0xDE, "P"},  {0xDF, "s"},
    {0xE0, "a"},    {0xE1, "a"},   {0xE2, "a"},  {0xE3, "a"},  {0xE4, "a"},   {0xE5, "a"},  {0xE6, "ae"},
    {0xE7, "c"},    {0xE8, "e"},   {0xE9, "e"},  {0xEA, "e"},  {0xEB, "e"},   {0xEC, "i"},  {0xED, "i"},
    {0xEE, "i"},    {0xEF, "i"},   {0xF0, "d"},  {0xF1, "n"},  {0xF2, "o"},   {0xF3, "o"},  {0xF4, "o"},
    {0xF5, "o"},    {0xF6, "o"},   {0xF7, "/"},  {0xF8, "o"},  {0xF9, "u"},   {0xFA, "u"},  {0xFB, "u"},
    {0xFC, "u"},    {0xFD, "y"},   {0xFE, "p"},  {0xFF, "y"},
};

// One slot for each possible byte, so a lookup needs no range check; slots without an entry stay
// empty.
constexpr auto kTransliterationTable = [] {
    std::array<std::string_view, 256> table{};
    for (const Transliteration& entry : kTransliterations) table[entry.byte] = entry.ascii;
    return table;
}();

// Apostrophe and hyphen count as parts of a word, so that don't and top-down each stay whole.
constexpr bool IsWordChar(int c) {
    return IsAsciiAlnum(c) || c == '\'' || c == '-';
}

/// Whether a "<" at the start of `text` opens a tag: a letter or digit follows, or "/" and then one.
bool OpensTag(std::string_view text) {
    return IsAsciiAlnum(CharAt(text, 1)) || (CharAt(text, 1) == '/' && IsAsciiAlnum(CharAt(text, 2)));
}

/// The Windows-1252 byte of a character, if it has one.
std::optional<unsigned char> AnsiByteOf(char32_t codePoint) {
    const std::optional<char> byte = CodePointToAnsi(codePoint);
    if (!byte) return std::nullopt;
    // Where char is signed, 0xE9 would be -23; the cast keeps it a valid table index.
    return static_cast<unsigned char>(*byte);
}

// Builds the result one character at a time, keeping the case of letters. A separator at the start
// or end is not trimmed: "!a, b!" becomes " a b ".
class SearchWords {
public:
    void Word(char c) {
        words += c;
        afterSeparator = false;
    }
    void Separator() {
        if (!afterSeparator) words += ' ';
        afterSeparator = true;
    }
    /// A character outside ASCII, by its Windows-1252 byte.
    void Foreign(std::optional<unsigned char> byte) {
        const std::string_view ascii = byte ? SearchTransliteration(*byte) : std::string_view{};
        if (ascii.empty()) return Separator();
        // The spelling is filtered again: 0xBC, spelled "1/4", gives "1 4", and 0x99, spelled
        // "(tm)", gives "tm" with a space on each side.
        for (const char c : ascii) IsWordChar(c) ? Word(c) : Separator();
    }
    /// A character known by its code point: a decoded entity or a UTF-8 character.
    void Character(char32_t codePoint) {
        if (codePoint >= kFirstNonAscii) return Foreign(AnsiByteOf(codePoint));
        if (IsWordChar(static_cast<int>(codePoint))) return Word(static_cast<char>(codePoint));
        Separator();
    }

    std::string Take() { return std::move(words); }

private:
    std::string words;
    bool afterSeparator = false;
};

}  // namespace

std::string_view SearchTransliteration(unsigned char byte) {
    return kTransliterationTable[byte];
}

// Each branch must remove at least one byte, or the loop would not end. A tag that is never closed
// takes the rest of the text with it.
std::string NormalizeSearchText(std::string_view text) {
    SearchWords words;
    while (!text.empty()) {
        const char c = text.front();
        if (IsWordChar(c)) {
            words.Word(c);
            text.remove_prefix(1);
        } else if (c == '<') {
            // A tag goes up to its ">", which then separates; a lone "<" just goes.
            text.remove_prefix(OpensTag(text) ? std::min(text.find('>'), text.size()) : 1);
        } else if (c == '&') {
            const HtmlEntity entity = ParseHtmlEntity(text);
            // Without an entity only the ampersand is used up, so that the text after it is still
            // read: "R & D" gives "R D".
            if (entity.codePoint == 0) {
                words.Separator();
                text.remove_prefix(1);
            } else {
                words.Character(entity.codePoint);
                text.remove_prefix(entity.length);
            }
        } else if (static_cast<unsigned char>(c) < kFirstNonAscii) {
            words.Separator();
            text.remove_prefix(1);
        } else if (IsValidUtf8Char(text)) {
            // Has to be tried before single bytes: C3 A9 together give "e", but one at a time they
            // would give "A" and "c" as two words.
            const DecodedChar decoded = Utf8DecodeChar(text);
            words.Character(decoded.codePoint);
            text.remove_prefix(decoded.length);
        } else {
            // A byte that starts no valid UTF-8 character is read as Windows-1252, so a lone E9
            // gives "e" as well.
            words.Foreign(static_cast<unsigned char>(c));
            text.remove_prefix(1);
        }
    }
    return words.Take();
}

}  // namespace orvak::pager
