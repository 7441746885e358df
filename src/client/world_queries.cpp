// What the command road asks of the client's copy of the world: names, marks and places of its objects.

#include <algorithm>

#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "platform/secure_random.h"
#include "utils/bytes/checksums.h"

namespace orvak::client {

std::string ZalkClientCore::PlayerName() {
    return ClientGetCidName(world, MakeMobCid(world.playerMob));
}

uint32_t ZalkClientCore::VerbFlags(uint32_t verbId) {
    const ClientVerb* verb = world.GetVerb(verbId);
    return verb ? verb->verbFlags : 0;
}

uint32_t ZalkClientCore::ObjectAppearanceFlags(Cid object) {
    uint32_t fallback = kNoClientId;
    const uint32_t shown = GetCidAppearance(world, object, &fallback);
    const ClientAppearance* record = world.Appearances().GetOrFallback(shown, fallback);
    return record && !record->IsPlaceholder() ? static_cast<uint32_t>(record->flags) : 0;
}

Cid ZalkClientCore::ObjectLocation(Cid object) {
    const auto holds = [](const std::vector<uint32_t>& list, uint32_t id) { return std::ranges::count(list, id) > 0; };
    const SessionLists& lists = world.lists;
    if (object.kind == CidKind::kMob || object.kind == CidKind::kObj) {
        if (const std::optional<CidCoords> at = GetCidCoords(world, object)) {
            return MakeTurfCidForCoords(world, at->x, at->y, at->z);
        }
        const bool isMob = object.kind == CidKind::kMob;
        if (holds(isMob ? lists.playerMobs : lists.playerObjs, object.index)) return MakeMobCid(world.playerMob);
        if (holds(isMob ? lists.areaMobs : lists.areaObjs, object.index)) return world.view.area;
        return Cid::Null();
    }
    if (object.kind == CidKind::kTurf) return world.view.area;
    return Cid::Null();
}

void ZalkClientCore::ClearWorldDisplay() {
    world.ResetMovableMotion();
    world.ClearView();
    world.ResetClientWorld();
    display.ClearControls();
    effects.ResetWorld();
    world.glideRules = static_cast<uint8_t>(effects.glideMode);
    session.lastHovered = Cid::Null();
}

void ZalkClientCore::OldWorldIcons() {
    // Such a world knows only icons of 32 by 32 pixels, and no map format but the plain one.
    world.geometry = TileGeometry{};
}

uint32_t ZalkClientCore::RandomBelow(uint32_t bound) {
    return bound == 0 ? 0 : platform::SecureRandom32().value_or(0) % bound;
}

uint32_t ZalkClientCore::TextHash(std::string_view text) {
    return TextHash32(text);
}

}  // namespace orvak::client
