#include "client/connection/login_certificate.h"

#include <ctime>

#include "platform/secure_random.h"
#include "utils/addresses/query_params.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/settings.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

constexpr uint32_t kLow31Bits = 0x7FFFFFFF;
constexpr uint32_t kCertificateLifetime = 30 * 24 * 60 * 60;
constexpr int kHex = 16;

uint32_t NowSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}

/// Draws that may fail or give 0 before the certificate is given up.
constexpr int kRandomAttempts = 8;

/// A non-zero 31-bit number that nobody can foresee, or nothing when the source gives none in a few tries.
std::optional<uint32_t> RandomCertificateNumber(LoginCertificate::RandomSource random) {
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
        const uint32_t number = random().value_or(0) & kLow31Bits;
        if (number != 0) return number;
    }
    return std::nullopt;
}

std::string UrlEncoded(std::string_view text) {
    return StringEditor().AddUrlEncoded(text).DetachStr();
}

/// Certificates that no login has used for a month are forgotten, once in the life of the process.
void PruneOldCertificates() {
    static bool pruned = false;
    if (std::exchange(pruned, true)) return;
    const uint32_t now = NowSeconds();
    for (const std::string& key : EnumConfigOptions(ConfigSetEnum::kClientAuth)) {
        QueryParams entry;
        if (entry.ParseParamStr(GetConfig(key, "", ConfigSetEnum::kClientAuth)) == 0) continue;
        const uint32_t written = ParseU32(entry.GetParam("ctime", "0"), kHex).value;
        if (now - written > kCertificateLifetime) DelUserConfig(key, ConfigSetEnum::kClientAuth);
    }
}

}  // namespace

void LoginCertificate::Reset(bool worldUsesCertificates) {
    usesCertificates = worldUsesCertificates;
    generated = false;
    held = {};
}

std::optional<std::string> LoginCertificate::SettingKey(const CertificatePlace& place) {
    if (place.host.empty()) {
        InternalBugPrinter("Unexpected call to GenCauthKey()\n");
        return std::nullopt;
    }
    std::string key = StrCat(ToCkey(place.keyName), "@", UrlEncoded(place.host));
    if (place.port) key += StrCat(":", UrlEncoded(*place.port));
    return key;
}

std::optional<uint32_t> LoginCertificate::GetKey(const CertificatePlace& place) {
    if (!usesCertificates) return 0;
    const std::optional<std::string> settingKey = SettingKey(place);
    if (!settingKey) return std::nullopt;
    QueryParams stored;
    stored.ParseParamStr(GetConfig(*settingKey, "", ConfigSetEnum::kClientAuth));
    if (const std::optional<std::string_view> key = stored.FindParam("key")) {
        held.password = std::string(stored.GetParam("pwd"));
        held.key = ParseU32(*key, kHex).value;
        return held.key;
    }
    const std::optional<Certificate> made = Generate(place, false);
    return made ? std::optional(made->key) : std::nullopt;
}

std::optional<LoginCertificate::Certificate> LoginCertificate::GetWithPassword(const CertificatePlace& place,
                                                                               bool allowGeneration) {
    if (!allowGeneration || generated) return held;
    return Generate(place, true);
}

std::optional<LoginCertificate::Certificate> LoginCertificate::Generate(const CertificatePlace& place, bool keepKey) {
    const std::optional<std::string> settingKey = SettingKey(place);
    if (!settingKey) return std::nullopt;
    const bool newKey = !keepKey || held.key == 0;
    const std::optional<uint32_t> key = newKey ? RandomCertificateNumber(random) : held.key;
    const std::optional<uint32_t> first = RandomCertificateNumber(random);
    const std::optional<uint32_t> second = RandomCertificateNumber(random);
    const std::optional<uint32_t> third = RandomCertificateNumber(random);
    if (!key || !first || !second || !third) return std::nullopt;
    held.key = *key;
    generated = generated || newKey;
    held.password = StrFormat("03%.8x%.8x%.8x", *first, *second, *third);
    PruneOldCertificates();

    const std::string value = StrFormat("key=%x;pwd=%s;ctime=%x", held.key, held.password.c_str(), NowSeconds());
    SetUserConfig(*settingKey, value, ConfigSetEnum::kClientAuth);
    SetUserConfig(StrFormat("%s.%x", ToCkey(place.keyName).c_str(), held.key),
                  StrCat(value, ";pp=", UrlEncoded(place.firstSection)), ConfigSetEnum::kServerAuth);
    static_cast<void>(WriteConfig());
    return held;
}

void LoginCertificate::ForgetStored(const CertificatePlace& place) {
    const std::optional<std::string> settingKey = SettingKey(place);
    if (!settingKey) return;
    DelUserConfig(*settingKey, ConfigSetEnum::kClientAuth);
    static_cast<void>(WriteConfig());
}

}  // namespace orvak::client
