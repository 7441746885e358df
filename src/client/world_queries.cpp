// What the command road asks of the client's copy of the world: names, marks and places of its objects.

#include <array>
#include <iterator>

#include "api/zalk_client.h"
#include "client/commands/client_script.h"
#include "client/commands/command_tables.h"
#include "client/display/render/mouse_pointers.h"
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
    const ClientAppearance* record = DefinedLookOf(world, object);
    return record ? static_cast<uint32_t>(record->flags) : 0;
}

std::string ZalkClientCore::ObjectName(Cid object) {
    if (object.index == kNoClientId) return {};
    switch (object.kind) {
        case CidKind::kClientCommand:
            if (object.index < std::size(kBuiltinVerbs)) return std::string(kBuiltinVerbs[object.index].name);
            return {};
        case CidKind::kLocalKey:
            if (object.index < KeyList::kNoKey) return keys.GetKeyName(static_cast<uint16_t>(object.index));
            return {};
        case CidKind::kAlias: return std::string(GetAliasName(object.index));
        case CidKind::kMacro: return std::string(GetMacroName(object.index));
        default: return ClientGetCidName(world, object);
    }
}

Cid ZalkClientCore::ObjectLocation(Cid object) {
    if (const Cid seen = ClientGetCidLoc(world, object); !seen.IsNull()) return seen;
    // The stat panel knows where the object that it shows is, though the map may not.
    if (!object.IsNull() && object == stats.GetCurStatCid()) return stats.GetCurStatLocCid();
    return Cid::Null();
}

void ZalkClientCore::RefreshScreens() {
    display.RefreshScreens();
    ReportControlBoxes();
}

void ZalkClientCore::ReportControlBoxes(bool changedOnly) {
    // Every build of a list asks for a report of what changed; most find that nothing did.
    const uint64_t changes = display.Controls().Changes();
    if (changedOnly && reportedAt == changes) return;
    reportedAt = changes;
    for (const auto& control : display.Controls().All()) {
        const std::array<uint16_t, 4> corners{control->left, control->top, control->right, control->bottom};
        auto [told, added] = reportedBoxes.try_emplace(control->id, corners);
        if (changedOnly && !added && told->second == corners) continue;
        told->second = corners;
        // A box counts cells with y growing upward, from its lower left corner.
        const MapViewRecord box{.originX = control->left,
                                .originY = control->bottom,
                                .level = world.window.z,
                                .width = control->right - control->left,
                                .height = control->top - control->bottom,
                                .marginLeft = 0,
                                .marginBottom = 0,
                                .marginRight = 0,
                                .marginTop = 0,
                                .iconWidth = world.geometry.iconWidth,
                                .iconHeight = world.geometry.tileHeight};
        owner.SetMapView_CIO(control->id, box);
    }
}

void ZalkClientCore::UpdateMousePointers() {
    const MousePointerFrames frames = ComputeMousePointers(world);
    owner.SetMousePointers_CIO(frames.all, frames.normal, frames.over, frames.drag, frames.drop, frames.flags);
    if (effects.glideMode != GlitzMode::kGlide) return;
    // A look that gives no glide size leaves the view's own.
    const ClientAppearance* look = world.Appearances().GetOrFallback(world.verbOwner, world.verbOwner);
    if (look && !look->IsPlaceholder() && look->glideSize != 0) world.view.fallbackGlide = look->glideSize;
}

void ZalkClientCore::ClearWorldDisplay() {
    world.ResetMovableMotion();
    world.ClearView();
    world.ResetClientWorld();
    display.ClearControls();
    reportedBoxes.clear();
    reportedAt.reset();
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
