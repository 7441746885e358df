/*
 * Small tests and conversions on words, object ids and type masks for the command parser, each
 * working from its arguments alone.
 */
#include "client/commands/parse_words.h"

#include <charconv>

namespace orvak::client::parse_words {

// A turf counts in both of its id forms.
bool IsAtom(Cid cid) {
    switch (cid.kind) {
        case CidKind::kMob:
        case CidKind::kObj:
        case CidKind::kTurf:
        case CidKind::kArea:
        case CidKind::kTurfIndex: return true;
        default: return false;
    }
}

bool IsParserKind(Cid cid) {
    switch (cid.kind) {
        case CidKind::kNone:
        case CidKind::kWholeNumber:
        case CidKind::kLiteralText:
        case CidKind::kFileName:
        case CidKind::kWorldList:
        case CidKind::kQuote:
        case CidKind::kServerList:
        case CidKind::kNumber:
        case CidKind::kText:
        case CidKind::kUnmatchedWord:
        case CidKind::kBareWord:
        case CidKind::kServerWord:
        case CidKind::kCommandText:
        case CidKind::kNullReference: return true;
        default: return false;
    }
}

// The whole word must be used up: "12.5" gives 12.5, while "12a", an empty word or a number too
// large for a float gives nothing. A leading '+' or space is refused by from_chars.
std::optional<float> ParseNumberWord(std::string_view word) {
    float number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return number;
}

std::string_view QuotedSpan(std::string_view word, char quote) {
    if (!word.starts_with(quote)) return word;
    // The opening quote goes first, so a word that is a lone quote becomes empty instead of having
    // the same character counted twice.
    word.remove_prefix(1);
    if (word.ends_with(quote)) word.remove_suffix(1);
    return word;
}

// The optional bit is ignored, and a mask with nothing else in it answers false rather than
// passing as free text.
bool IsFreeTextOnly(uint32_t mask) {
    const uint32_t plain = mask & ~kOptional;
    return plain != 0 && (plain & ~kFreeText) == 0;
}

bool IsFileOnly(uint32_t mask) {
    const uint32_t plain = mask & ~kOptional;
    return plain != 0 && (plain & ~kFiles) == 0;
}

// An index past the last argument gives 0, which IsFreeTextOnly and IsFileOnly both refuse.
uint32_t ArgumentMask(const std::vector<ArgumentEntry>& entries, size_t index) {
    return index < entries.size() ? entries[index].typeMask : 0;
}

}  // namespace orvak::client::parse_words
