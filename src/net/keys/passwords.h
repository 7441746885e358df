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

/// Eight digits of a login certificate, picked by `value`. A certificate is a count of groups in two hexadecimal
/// digits, and then the groups, of eight. `value` itself for one that is too short.
uint32_t CertTransform(std::string_view certificate, uint32_t value);

}  // namespace orvak
