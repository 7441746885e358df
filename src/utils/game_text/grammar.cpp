/*
 * Picks the articles, pronouns and ordinal endings for English sentences. Articles hang on whether
 * a name is proper, which its leading text code or first letter decides, and pronouns come from
 * four-word tables indexed by gender. An article brings its own trailing space and is empty for a
 * proper name, so it can be joined straight to the name.
 */
#include "utils/game_text/grammar.h"

#include <array>
#include <limits>

#include "utils/game_text/text_codes.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

struct IndefiniteArticles {
    const char* plural;
    const char* beforeVowel;
    const char* other;
};

const char* ChooseArticle(std::string_view name, Gender gender, const IndefiniteArticles& articles) {
    if (IsProperName(name)) return "";
    if (gender == Gender::kPlural) return articles.plural;
    // Looks past a leading improper code, so that the first visible letter decides between "a "
    // and "an ".
    const char first = CharAt(name, StartsWithTextCode(name, TextCode::kImproper) ? kTextCodeLength : 0);
    return std::string_view("AEIOUaeiou").find(first) != std::string_view::npos ? articles.beforeVowel : articles.other;
}

const char* ByGender(Gender gender, const std::array<const char*, 4>& words) {
    // The tables must follow the order of the Gender values. The remainder keeps a value beyond
    // the table inside it.
    return words[static_cast<size_t>(gender) % words.size()];
}

const char* OrdinalSuffix(int32_t number) {
    // The teens go by the last two digits: 111 gives "th", while 121 falls through to "st".
    if (number % 100 >= 11 && number % 100 <= 13) return "th";
    switch (number % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

}  // namespace

bool IsProperName(std::string_view name) {
    // The improper code wins over a capital letter. Without it anything but a lower-case first
    // letter makes the name proper, a digit included.
    return !StartsWithTextCode(name, TextCode::kImproper) && !IsUnicodeLower(Utf8DecodeChar(name).codePoint);
}

const char* LowerIndefiniteArticle(std::string_view name, Gender gender) {
    return ChooseArticle(name, gender, {"some ", "an ", "a "});
}

const char* UpperIndefiniteArticle(std::string_view name, Gender gender) {
    return ChooseArticle(name, gender, {"Some ", "An ", "A "});
}

const char* LowerDefiniteArticle(std::string_view name) {
    return IsProperName(name) ? "" : "the ";
}

const char* UpperDefiniteArticle(std::string_view name) {
    return IsProperName(name) ? "" : "The ";
}

const char* PronounSubject(Gender gender) {
    return ByGender(gender, {"it", "he", "she", "they"});
}

const char* PronounUpperSubject(Gender gender) {
    return ByGender(gender, {"It", "He", "She", "They"});
}

const char* PronounObject(Gender gender) {
    return ByGender(gender, {"it", "him", "her", "them"});
}

const char* PronounDeterminer(Gender gender) {
    return ByGender(gender, {"its", "his", "her", "their"});
}

const char* PronounUpperDeterminer(Gender gender) {
    return ByGender(gender, {"Its", "His", "Her", "Their"});
}

const char* PronounPossessive(Gender gender) {
    return ByGender(gender, {"its", "his", "hers", "theirs"});
}

const char* PronounUpperPossessive(Gender gender) {
    return ByGender(gender, {"Its", "His", "Hers", "Theirs"});
}

const char* PronounReflexive(Gender gender) {
    return ByGender(gender, {"itself", "himself", "herself", "themselves"});
}

std::string OrdinalText(int32_t number) {
    // The largest value is not spelled out as a number.
    if (number == std::numeric_limits<int32_t>::max()) return "umpteenth";
    return std::to_string(number) + OrdinalSuffix(number);
}

}  // namespace orvak
