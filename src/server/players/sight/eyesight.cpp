/*
 * Decides whether one viewer makes out one atom, from the viewer's sight flags, the invisibility
 * it can pierce and what was worked out for the tile. CanViewerSee serves views computed from the
 * viewer and CanMobSee those computed from the target. Both let self-sight go before blindness,
 * and blindness before the flags that show a whole kind of atom; light, warmth and invisibility
 * come last. The distances come from GetDist, which first climbs from each value to the turf that
 * holds it.
 */
#include "server/players/sight/eyesight.h"

#include <algorithm>
#include <cstdlib>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

constexpr int kFarthest = 127;

/// Whether the sight shows this kind of atom wherever it is.
bool AlwaysShows(SightFlags sight, Value atom) {
    switch (atom.tag) {
        case ValueTag::kTurf:
        case ValueTag::kArea: return sight.Has(SightFlag::kSeeTurfs);
        case ValueTag::kObj: return sight.Has(SightFlag::kSeeObjs);
        case ValueTag::kMob: return sight.Has(SightFlag::kSeeMobs);
        default: return false;
    }
}

// Read as an unsigned byte, so the level lies between 0 and 255. An atom without an appearance
// counts as 0, plainly visible.
int Invisibility(const Appearance* look) {
    return look ? static_cast<uint8_t>(look->invisibility) : 0;
}

// The comparison is strict: a luminosity of 3 is noticed 2 tiles away but not 3.
bool GlowsAsFarAs(const Appearance* look, int distance) {
    return look && look->infraLuminosity > distance;
}

/// The turf or the area that a value is in at last; else null.
Value OutermostLoc(Value value) {
    while (!value.IsNull() && !value.Is(ValueTag::kTurf) && !value.Is(ValueTag::kArea)) value = GetValueLoc(value);
    return value;
}

}  // namespace

Eyesight Eyesight::Of(Value viewer) {
    const Mob* mob = GetMob(IdIfType(viewer, ValueTag::kMob));
    return mob ? Eyesight{viewer, mob->sight, mob->seeInvisible, mob->seeInDark} : Eyesight{.viewer = viewer};
}

Eyesight Eyesight::ForRange(int seeInvisible) {
    return {.sight = {SightFlag::kSeeMobs, SightFlag::kSeeObjs, SightFlag::kSeeTurfs}, .seeInvisible = seeInvisible};
}

bool Eyesight::CanViewerSee(Value atom, AppearanceId appearance, Visibilities visibility) const {
    const Appearance* look = GetAppearance(appearance);
    const int invisibility = Invisibility(look);
    // Stands before the self test, so even a mob with kSeeSelf loses sight of itself at level 101
    // if it sees only up to 100.
    if (invisibility >= kAbsoluteInvisibility && seeInvisible < invisibility) return false;

    if (atom == viewer && sight.Has(SightFlag::kSeeSelf)) return true;
    if (sight.Has(SightFlag::kBlind)) return false;
    if (AlwaysShows(sight, atom)) return true;

    if (!visibility.Has(Visibility::kSeen)) {
        const bool isWarm = visibility.Has(Visibility::kInfrared) && sight.Has(SightFlag::kSeeInfraredVar);
        if (!isWarm || !GlowsAsFarAs(look, GetDist(viewer, atom))) return false;
    }
    return seeInvisible >= invisibility;
}

bool Eyesight::CanMobSee(Value target, Visibilities visibility) const {
    if (target == viewer && sight.Has(SightFlag::kSeeSelf)) return true;
    if (sight.Has(SightFlag::kBlind)) return false;
    if (AlwaysShows(sight, target)) return true;
    // Comes after AlwaysShows, so the see-all flags of a mob work without a line of sight.
    if (!visibility.Has(Visibility::kInLineOfSight)) return false;

    const Appearance* look = IsAtomTag(target.tag) ? GetValueAppearance(target) : nullptr;
    if (!visibility.Has(Visibility::kSeen)) {
        // The same value gives -1, which is raised to 0 here. With the strict test below, a
        // seeInDark of 1 covers the viewer's own tile and 2 also the neighbouring ones.
        const int distance = std::max(GetDist(viewer, target), 0);
        const bool isWarm = sight.Has(SightFlag::kSeeInfraredVar) && GlowsAsFarAs(look, distance);
        if (seeInDark <= distance && !isWarm) return false;
    }
    return seeInvisible >= Invisibility(look);
}

int TileDistance(TurfPoint from, TurfPoint to) {
    return std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
}

int GetDist(Value from, Value to) {
    // Only the very same value gives -1. Two different things on one turf are 0 apart.
    if (from == to) return -1;
    // Only turfs have a distance: two things in the same area are as far apart as two off the map.
    const std::optional<TurfPoint> start = TurfValueToXYZ(OutermostLoc(from));
    const std::optional<TurfPoint> end = TurfValueToXYZ(OutermostLoc(to));
    return start && end ? std::min(TileDistance(*start, *end), kFarthest) : kFarthest;
}

}  // namespace orvak::server
