#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvak {

enum class PwordCryptLevel : uint32_t {
    kPlain = 0,
    kCrypt = 1,   ///< The salted Unix hash.
    kDigest = 2,  ///< The MD5 of the plain text followed by that hash.
};

/// Nothing when the forms differ and `text` is not the plain one.
std::optional<std::string> PwordCrypt(std::string_view text, PwordCryptLevel from, PwordCryptLevel to);

struct LeveledPassword {
    std::string text;
    PwordCryptLevel level;
};

/// The form in which a password leaves this program, for the hub or for another program of the machine: the digest
/// form where the text can be raised to it, else the salted hash. A plain text never goes as it is.
LeveledPassword TravelingPassword(std::string_view text, PwordCryptLevel level);

/// Eight digits of a login certificate, picked by `value`. A certificate is a count of groups in two hexadecimal
/// digits, and then the groups, of eight. `value` itself for one that is too short.
uint32_t CertTransform(std::string_view certificate, uint32_t value);

}  // namespace orvak
