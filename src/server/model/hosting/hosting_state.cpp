/*
 * Defines the process-wide `hosting` state, fills in its address on demand, and converts between
 * visibility flags and the visibility enum.
 */
#include "server/model/hosting/hosting_state.h"

#include "net/links/socket_lib.h"

namespace orvak::server {

HostingState hosting;

const std::string& WorldAddress() {
    // A found address is kept; an empty result is looked up again next time.
    if (hosting.address.empty()) hosting.address = SocketLib::Instance().ReturnMyIPAddress();
    return hosting.address;
}

WorldVisibilityEnum VisibilityOf(WorldFlags flags) {
    if (flags.Has(WorldFlag::kInvisible)) return WorldVisibilityEnum::kInvisible;
    return flags.Has(WorldFlag::kPrivate) ? WorldVisibilityEnum::kPrivate : WorldVisibilityEnum::kPublic;
}

void SetVisibility(WorldFlags& flags, WorldVisibilityEnum visibility) {
    if (visibility > WorldVisibilityEnum::kPrivate) return;
    // Invisible sets both flags, private only `kPrivate`, public neither. `VisibilityOf` must
    // therefore test `kInvisible` first.
    flags.Set(WorldFlag::kInvisible, visibility == WorldVisibilityEnum::kInvisible);
    flags.Set(WorldFlag::kPrivate, visibility != WorldVisibilityEnum::kPublic);
}

}  // namespace orvak::server
