#include "utils/settings/computer_id.h"

#include <optional>

#include "platform/processes/machine_identity.h"
#include "utils/bytes/checksums.h"
#include "utils/bytes/digests.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

constexpr std::string_view kSidKey = "sid";
constexpr size_t kSidLength = 24;

struct Identity {
    std::string id;
    std::optional<uint32_t> checkValue;  ///< Of `id` as it was when last recorded.
};

Identity& TheIdentity() {
    static Identity* const identity = new Identity;
    return *identity;
}

/// The most lasting thing that tells this machine from others.
std::string IdentitySource() {
    if (const std::string machine = platform::MachineId(); !machine.empty()) return machine + '#';
    if (const uint32_t volume = platform::VolumeId()) return StrFormat("%X", volume);
    const std::string sid = GetCustomConfig(kSidKey, "", ConfigSetEnum::kOrvak);
    return sid.size() == kSidLength ? sid : "";
}

}  // namespace

const std::string& GetComputerId() {
    Identity& identity = TheIdentity();
    if (!identity.id.empty()) return identity.id;
    if (const std::string source = IdentitySource(); !source.empty()) {
        identity.id = md5(source);
        identity.checkValue = TextHash32(identity.id);
    }
    return identity.id;
}

void SetStoredSid(std::string_view sid) {
    SetCustomConfig(kSidKey, sid.size() == kSidLength ? sid : "", ConfigSetEnum::kOrvak);
}

void StoreHubAssignedId(std::string_view sid) {
    SetStoredSid(sid);
    TheIdentity().checkValue = TextHash32(GetComputerId());
}

bool ComputerIdUnchanged() {
    const Identity& identity = TheIdentity();
    return identity.checkValue ? identity.checkValue == TextHash32(identity.id) : identity.id.empty();
}

}  // namespace orvak
