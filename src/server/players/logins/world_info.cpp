/*
 * Builds the description of the world that a client is given, and the shorter notice that goes out
 * when part of it changes. Both read the global `world` and `hosting` at the moment of the call
 * and take the visibility from one helper, so the two messages follow the same rule for it.
 */
#include "server/players/logins/world_info.h"

#include "api/orvak_lib.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "utils/bytes/digests.h"
#include "utils/library_version.h"
#include "utils/settings/computer_id.h"

namespace orvak::server {
namespace {

// Worlds below version 305 are reported on the default channel whatever their settings say; 305
// itself already uses the setting.
constexpr uint32_t kChannelSince = 305;
constexpr std::string_view kDefaultChannel = "default";

// Without a reachable port the world is reported as invisible, whatever its flags say; only with
// one do the flags decide.
uint8_t ReportedVisibility() {
    const WorldVisibilityEnum visibility =
        ReachableListingPort() != 0 ? VisibilityOf(world.header.flags) : WorldVisibilityEnum::kInvisible;
    return static_cast<uint8_t>(visibility);
}

}  // namespace

to_client::WorldInfo BuildWorldInfo() {
    // The result views its texts rather than owning them, so the digest needs storage that
    // outlives the call. That storage is shared and assigned anew each time, which rules out calls
    // from two threads at once.
    static std::string computer;
    computer = md5(GetComputerId());
    return {
        .name = StringText(world.settings.name),
        .status = StringText(world.settings.status),
        .hubNumber = world.settings.hubNumber,
        .version = static_cast<uint32_t>(world.settings.version),
        .runId = hosting.nonce,
        .hidden = world.header.flags.Has({WorldFlag::kInvisible, WorldFlag::kPrivate}),
        .hub = StringText(world.settings.hub),
        .visibility = ReportedVisibility(),
        .channel = WorldVersion() < kChannelSince ? kDefaultChannel : StringText(world.settings.channel),
        .programVersion = kOrvakVersion,
        .programBuild = kOrvakBuild,
        .systemType = static_cast<uint32_t>(OrvakLib::GetOrvakSystemType()),
        .computer = computer,
        .worldVersion = WorldVersion(),
    };
}

void BroadcastWorldInfoChange() {
    const Message message = EncodeMessage(to_client::WorldInfoChange{.name = StringText(world.settings.name),
                                                                     .runId = hosting.nonce,
                                                                     .hub = StringText(world.settings.hub),
                                                                     .visibility = ReportedVisibility()},
                                          WorldWireFormat());
    ForEachClient([&](ServerClient& client) {
        const bool isServed = client.IsLoggedIn() || client.loginState == LoginState::kCgiRequest;
        if (isServed && client.link) SendToClient(client, message);
    });
}

}  // namespace orvak::server
