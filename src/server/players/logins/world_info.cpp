#include "server/players/logins/world_info.h"

#include "api/orvak_lib.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/tables/values/strings.h"
#include "server/model/world.h"
#include "utils/bytes/digests.h"
#include "utils/library_version.h"
#include "utils/settings/computer_id.h"

namespace orvak::server {
namespace {

constexpr uint32_t kChannelSince = 305;
constexpr std::string_view kDefaultChannel = "default";

}  // namespace

to_client::WorldInfo BuildWorldInfo() {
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
        .visibility = static_cast<uint8_t>(ReachableListingPort() != 0 ? VisibilityOf(world.header.flags)
                                                                       : WorldVisibilityEnum::kInvisible),
        .channel = WorldVersion() < kChannelSince ? kDefaultChannel : StringText(world.settings.channel),
        .programVersion = kOrvakVersion,
        .programBuild = kOrvakBuild,
        .systemType = static_cast<uint32_t>(OrvakLib::GetOrvakSystemType()),
        .computer = computer,
        .worldVersion = WorldVersion(),
    };
}

}  // namespace orvak::server
