// The gate between a world's word and the player's powers.

#include "client/worlds_word.h"

#include <algorithm>
#include <string>
#include <utility>

#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

/// The schemes of the web addresses that a world's link or word may lead to; an address of any other scheme,
/// "javascript:" or "data:" among them, is for no browser to open on a world's word.
constexpr std::string_view kWebSchemes[] = {"http", "https"};

constexpr bool RowsFollowPowers() {
    for (size_t index = 0; index < std::size(kPlayerPowers); ++index) {
        if (static_cast<size_t>(kPlayerPowers[index].power) != index) return false;
        const bool refuses = kPlayerPowers[index].rule != WorldsWordRule::kMay;
        if (refuses == kPlayerPowers[index].refusal.empty()) return false;
    }
    return std::size(kPlayerPowers) == static_cast<size_t>(PlayerPower::kFileArgument) + 1;
}
static_assert(RowsFollowPowers(), "kPlayerPowers holds one row for each power, in order, and says why it refuses");

}  // namespace

WordScope::WordScope(ZalkClientCore& client, uint32_t depth)
    : client(client), held(std::exchange(client.worldsWord, depth)) {}

WordScope::~WordScope() {
    client.worldsWord = held;
}

WorldsWord::WorldsWord(ZalkClientCore& client) : WordScope(client, client.worldsWord + 1) {}

PlayersWord::PlayersWord(ZalkClientCore& client) : WordScope(client, 0) {}

WorldsWordRule RuleNow(const ZalkClientCore& client, PlayerPower power) {
    if (client.worldsWord == 0) return WorldsWordRule::kMay;
    return kPlayerPowers[static_cast<size_t>(power)].rule;
}

bool WorldMay(const ZalkClientCore& client, PlayerPower power, std::string_view subject) {
    if (RuleNow(client, power) == WorldsWordRule::kMay) return true;
    const std::string_view refusal = kPlayerPowers[static_cast<size_t>(power)].refusal;
    ClientPrintf("A world may not %s: %s\n", std::string(refusal).c_str(), std::string(subject).c_str());
    return false;
}

PlayerPower AddressPower(const UrlParts& address) {
    switch (address.kind) {
        case UrlKind::kWorldFile:
        case UrlKind::kScriptFile:
        case UrlKind::kResourceFile:
        case UrlKind::kFile: return PlayerPower::kLocalAddress;
        case UrlKind::kOther: return IsWebAddress(address) ? PlayerPower::kAddress : PlayerPower::kOtherAddress;
        case UrlKind::kWorldLink:
        case UrlKind::kTelnet:
        case UrlKind::kIrc:
        case UrlKind::kClientLink: return PlayerPower::kAddress;
    }
    return PlayerPower::kOtherAddress;
}

bool IsWebAddress(const UrlParts& address) {
    return std::ranges::any_of(
        kWebSchemes, [&](std::string_view scheme) { return EqualsNoCase(address.scheme.value_or(""), scheme); });
}

}  // namespace orvak::client
