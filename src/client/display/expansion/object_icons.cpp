/*
 * Answers questions about one object's own icon: the frame and size it shows, its icon state, and
 * the icon of a mouse pointer. The first two share a lookup that turns a cid into a look, a
 * movement flag and a clock, and the frame query hands these to `BuildAtomIcon`. The pointer query
 * starts from appearance ids instead and reads the appearance table directly.
 */
#include "client/display/expansion/object_icons.h"

#include "client/display/expansion/appearance_animation.h"
#include "net/protocol/appearance_message.h"

namespace orvak::client {

namespace {

/// An object's own look and the clock of its icon.
struct OwnLook {
    // Null stands for a missing record, a placeholder look and an unhandled kind alike, so callers
    // test this one pointer.
    const ClientAppearance* look = nullptr;
    bool moving = false;
    bool sharedClock = false;
    float elapsed = 0;
};

// A chain is resolved at the world's current time and gets `start` by address, so the caller's
// record can receive a new start time; without a chain `start` is left alone. If the look found is
// itself a placeholder, the result is null.
const ClientAppearance* Shown(ExpansionScope& scope, AnimationChain& chain, uint32_t appearance, uint32_t fallback,
                              float& start) {
    ClientWorld& world = scope.world;
    const ClientAppearance* look =
        chain ? ResolveAnimatedAppearance({.appearances = world.Appearances(), .time = world.time}, chain, appearance,
                                          fallback, &start, nullptr)
              : world.Appearances().GetOrFallback(appearance, fallback);
    return look && !look->IsPlaceholder() ? look : nullptr;
}

OwnLook LookOf(ExpansionScope& scope, Cid cid) {
    ClientWorld& world = scope.world;
    OwnLook own;
    switch (cid.kind) {
        case CidKind::kMob:
        case CidKind::kObj: {
            ClientMovable* movable =
                world.GetMovable(cid.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, cid.index);
            if (!movable) return own;
            own.look = Shown(scope, movable->animation, movable->appearance, movable->fallbackAppearance,
                             movable->animationStartTime);
            own.moving = movable->glideActive;
            // Worked out after `Shown`, which may have moved the start time; taken earlier, it
            // could count from an outdated start.
            own.elapsed = world.time - movable->animationStartTime;
            return own;
        }
        case CidKind::kTurf:
        case CidKind::kTurfIndex: {
            // A turf cid packs x in the low 16 bits and y in the high 16: index 0x00030005 is x 5,
            // y 3, on the window's level.
            MapCell* cell = cid.kind == CidKind::kTurf
                                ? world.GetMapCell(static_cast<uint16_t>(cid.index),
                                                   static_cast<uint16_t>(cid.index >> 16), world.window.z)
                                : world.CellAtMapIndex(cid.index);
            if (!cell) return own;
            own.look = Shown(scope, cell->animation, cell->turf, cell->turfFallback, cell->iconStartTime);
            own.elapsed = world.time - cell->iconStartTime;
            return own;
        }
        case CidKind::kArea: {
            ClientArea* area = world.GetArea(cid.index);
            if (!area) return own;
            own.look =
                Shown(scope, area->animation, area->appearance, area->fallbackAppearance, area->animationStartTime);
            own.elapsed = world.time - area->animationStartTime;
            return own;
        }
        case CidKind::kAppearance: {
            const ClientAppearance* look = world.Appearances().Get(cid.index);
            own.look = look && !look->IsPlaceholder() ? look : nullptr;
            // A bare appearance has no record with a start time, so it follows the shared clock
            // and `elapsed` stays 0.
            own.sharedClock = true;
            return own;
        }
        default: return own;
    }
}

}  // namespace

FrameResult GetCidIconSize(ExpansionScope& scope, Cid cid) {
    ClientWorld& world = scope.world;
    const FrameSource frames{.animations = world.iconAnimations,
                             .resources = world.iconResources,
                             .iconWidth = world.geometry.iconWidth,
                             .iconHeight = world.geometry.iconHeight,
                             .viewDir = scope.viewDir,
                             .time = world.time};
    const OwnLook own = LookOf(scope, cid);
    // Pending is set for an unhandled kind as well as for a missing look, so it does not by itself
    // mean that an icon is loading.
    if (!own.look) {
        return {.width = world.geometry.iconWidth, .height = world.geometry.iconHeight, .pending = true};
    }
    return BuildAtomIcon(frames, own.look->icon, own.look->dir, own.look->derivedDir, own.look->iconState, own.moving,
                         true, own.sharedClock, own.elapsed);
}

std::string GetCidIconState(ExpansionScope& scope, Cid cid) {
    const OwnLook own = LookOf(scope, cid);
    return own.look ? own.look->iconState : std::string();
}

bool ResolveCidPointer(ExpansionScope& scope, uint32_t appearance, uint32_t fallback, PointerMode which, uint32_t& kind,
                       uint32_t& icon) {
    // Set before the lookup, so a false return leaves kind 0 and no icon.
    kind = 0;
    icon = kNoIcon;
    const AppearanceTable& table = scope.world.Appearances();
    const ClientAppearance* look = table.Get(appearance);
    if (look && look->IsPlaceholder() && fallback != appearance) look = table.Get(fallback);
    if (!look) return false;
    const auto index = static_cast<size_t>(which);
    kind = look->pointerKinds[index];
    // Other kinds are reported with `icon` left at `kNoIcon`. The id passed on is that of the look
    // in use, which may be the fallback's.
    if (kind == to_client::AppearancePointer::kActive || kind == to_client::AppearancePointer::kAppearance)
        icon = GetAppearanceIcon(scope, look->pointerAppearances[index], look->id);
    return true;
}

}  // namespace orvak::client
