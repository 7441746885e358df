#include "net/keys/passwords.h"

#include <algorithm>

#include "net/keys/shared_secrets.h"
#include "utils/bytes/des_crypt.h"
#include "utils/bytes/digests.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {

std::optional<std::string> PwordCrypt(std::string_view text, PwordCryptLevel from, PwordCryptLevel to) {
    if (from > PwordCryptLevel::kDigest || to > PwordCryptLevel::kDigest) return std::nullopt;
    if (from == to) return std::string(text);
    if (from != PwordCryptLevel::kPlain) return std::nullopt;
    const std::string crypt = DesCrypt(text, PasswordSalt());
    return to == PwordCryptLevel::kCrypt ? crypt : md5(StrCat(text, crypt));
}

LeveledPassword TravelingPassword(std::string_view text, PwordCryptLevel level) {
    if (std::optional<std::string> digest = PwordCrypt(text, level, PwordCryptLevel::kDigest)) {
        return {std::move(*digest), PwordCryptLevel::kDigest};
    }
    return {PwordCrypt(text, level, PwordCryptLevel::kCrypt).value_or(""), PwordCryptLevel::kCrypt};
}

uint32_t CertTransform(std::string_view certificate, uint32_t value) {
    constexpr size_t kCountDigits = 2;
    constexpr size_t kGroupDigits = 8;
    if (certificate.size() <= kCountDigits) return value;
    const size_t digitCount = ParseHexDigits(certificate, kCountDigits).value * kGroupDigits;
    const std::string_view digits = certificate.substr(kCountDigits);
    if (digitCount > digits.size()) {
        InternalBugPrinter("Invalid cert %s\n", std::string(certificate).c_str());
        return value;
    }

    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 4) {
        const auto byte = static_cast<float>(static_cast<uint8_t>(value >> shift));
        const auto position = static_cast<size_t>(byte * static_cast<float>(digitCount) * kCertificatePositionFactor);
        result |= static_cast<uint32_t>(std::max(HexDigitValue(digits[position]), 0)) << shift;
    }
    return result;
}

}  // namespace orvak
