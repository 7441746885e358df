/*
 * Decodes and unlocks the key text in a world's settings, and keeps its body and the hub's ckey in
 * a world extension, from which `WorldHostKey` hands out a view.
 */
#include "server/model/hosting/host_key.h"

#include "net/keys/key_data.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"

namespace orvak::server {
namespace {

struct HostKey final : WorldExtension {
    std::vector<uint8_t> body;
    StringId hubCkey = kNoId;
};

HostKey& Kept() {
    return world.extensions.Get<HostKey>();
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadHostKey(std::string_view password, std::string_view keyText) {
    if (password.empty() || keyText.empty()) return std::nullopt;
    KeyData key;
    if (!key.Decode(keyText)) {
        ServerLogPrintf("Error: corrupt key text\n");
        return std::nullopt;
    }
    // The password must be put in the form that the key's own `passwordLevel` asks for, which is
    // known only after `Decode`. Sections are parsed only once the key is unlocked.
    const std::optional<std::string> unlocking = PwordCrypt(password, PwordCryptLevel::kPlain, key.passwordLevel);
    if (!unlocking || !key.Unlock(*unlocking, key.passwordLevel)) {
        ServerLogPrintf("Error: wrong password\n");
        return std::nullopt;
    }
    if (!key.ParseSections()) {
        ServerLogPrintf("Error: failed to open key\n");
        return std::nullopt;
    }
    const ByteView body = key.GetBody();
    // Copied, because `key` is local and ends with this call.
    return std::vector<uint8_t>(body.begin(), body.end());
}

void LoadHostKey(const WorldSettings& settings) {
    std::optional<std::vector<uint8_t>> body =
        ReadHostKey(StringText(settings.keyPassword), StringText(settings.keyText));
    // On failure whatever was kept before stays untouched.
    if (!body) return;
    Kept().body = std::move(*body);
    Kept().hubCkey = InternCkeyOf(settings.hub);
}

// The view points into the kept vector, so it must not be held across another `LoadHostKey`.
ByteView WorldHostKey() {
    return Kept().body;
}

}  // namespace orvak::server
