#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The English that fills in the grammar codes of a text.
namespace orvak {

enum class Gender : uint8_t { kNeuter = 0, kMale = 1, kFemale = 2, kPlural = 3 };

/// A name is proper unless it begins with a lower-case letter or with the code of \improper.
bool IsProperName(std::string_view name);

// Articles come with their space, as "a ", "an ", "some " and "the ". A proper name has none.
const char* LowerIndefiniteArticle(std::string_view name, Gender gender);
const char* UpperIndefiniteArticle(std::string_view name, Gender gender);
const char* LowerDefiniteArticle(std::string_view name);
const char* UpperDefiniteArticle(std::string_view name);

const char* PronounSubject(Gender gender);          ///< "she"
const char* PronounUpperSubject(Gender gender);     ///< "She"
const char* PronounObject(Gender gender);           ///< "her", "him"
const char* PronounDeterminer(Gender gender);       ///< "her", "his"
const char* PronounUpperDeterminer(Gender gender);  ///< "Her", "His"
const char* PronounPossessive(Gender gender);       ///< "hers"
const char* PronounUpperPossessive(Gender gender);  ///< "Hers"
const char* PronounReflexive(Gender gender);        ///< "herself"

/// "1st", "12th"; the highest number is "umpteenth".
std::string OrdinalText(int32_t number);

}  // namespace orvak
