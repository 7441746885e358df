#include "server/model/hosting/hosting_state.h"

namespace orvak::server {

HostingState hosting;

WorldVisibilityEnum VisibilityOf(WorldFlags flags) {
    if (flags.Has(WorldFlag::kInvisible)) return WorldVisibilityEnum::kInvisible;
    return flags.Has(WorldFlag::kPrivate) ? WorldVisibilityEnum::kPrivate : WorldVisibilityEnum::kPublic;
}

void SetVisibility(WorldFlags& flags, WorldVisibilityEnum visibility) {
    if (visibility > WorldVisibilityEnum::kPrivate) return;
    flags.Set(WorldFlag::kInvisible, visibility == WorldVisibilityEnum::kInvisible);
    flags.Set(WorldFlag::kPrivate, visibility != WorldVisibilityEnum::kPublic);
}

}  // namespace orvak::server
