/*
 * Turns one atom, named by its cid, into a run of icons appended to a list, and decides whether
 * that atom is seen at all. ExpandAtomIcons picks the Expander method for the cid's kind; the
 * method finds the record, resolves its look, fills a render state and passes it to the tree or
 * flick emitters. Images and visual contents follow the atom's own icons, and float layers and
 * bounds are settled last, over the finished run. All methods draw on one scope, which holds the
 * instance counter, the view mapping and the cached areas. The visibility tests for each kind meet
 * in IsAppearanceVisible, which missiles use as well.
 */
#include "client/display/expansion/atom_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

#include "client/display/expansion/expander.h"
#include "client/world/cid_queries.h"
#include "utils/numbers/conversions.h"

namespace orvak::client {

namespace {

/// The call flags' byte that an effect reads as its draw flag.
constexpr uint32_t kDrawFlagBits = 0xFF;

/// The missile is seen on the tile as any look is, by the call flags alone.
bool IsMissileVisible(const ClientWorld& world, const ClientMissile& missile, uint16_t x, uint16_t y,
                      uint32_t callFlags) {
    // No sight flags are passed, so kSeeInvisibleAll cannot reveal a missile; its invisibility is
    // weighed against the viewer's `seeInvisible` alone.
    return IsAppearanceVisible(world, missile.appearance, kNoClientId, callFlags, x, y, 0);
}

// Exchanges only the mouse-opacity bits and leaves the other entry flags as they are. Without a
// look the bits already in the state stay.
void TakeMouseOpacity(IconRenderState& state, const ClientAppearance* look) {
    if (look) state.entryFlags = (state.entryFlags & ~uint32_t{kMouseOpacityMask}) | MouseOpacityFlags(*look);
}

/// A visual-contents child counts as its parent with VIS_INHERIT_ID, else as itself; with VIS_UNDERLAY it goes under
/// its parent.
void TakeVisChildIdentity(IconRenderState& state, const IconRenderState& parent, const ClientAppearance* look,
                          uint16_t visFlags) {
    if (visFlags & kVisInheritId) {
        state.cid = parent.cid;
        state.instance = parent.instance;
        state.entryFlags |= kOverlay;
    } else {
        // The state began as a copy of the parent's, which may itself be marked as an overlay, so
        // the flag has to be removed and not merely left unset.
        state.entryFlags &= ~uint32_t{kOverlay};
        TakeMouseOpacity(state, look);
    }
    if (visFlags & kVisUnderlayFlag) {
        state.entryFlags |= kVisUnderlay;
    } else {
        // Cleared for the same reason: a parent that goes under its own holder would otherwise
        // pass that on to this child.
        state.entryFlags &= ~uint32_t{kVisUnderlay};
    }
}

}  // namespace

// Expands a mob or an object, alone or as a child in visual contents. A child starts from a copy
// of the parent's state and takes over its own values where its look's vis flags do not say to
// inherit. The result is the icon shown, where an image's icon takes precedence over the movable's
// own.
uint32_t Expander::ExpandMovable(MovableKind kind, uint32_t index, uint32_t callFlags, uint32_t sightFlags,
                                 const IconRenderState* parent) {
    ClientMovable* record = world.GetMovable(kind, index);
    if (!record) return kNoIcon;
    const bool isMob = kind == MovableKind::kMob;
    const float defaultLayer = isMob ? kMobLayer : kObjLayer;
    IconRenderState state = NewState();
    state.layer = defaultLayer;
    const size_t first = out.size();
    if (parent) {
        // ExpandVisContents would also stop the loop, but only after this movable had been drawn
        // once more. When A holds B and B holds A, the second A ends here without an icon.
        if (std::ranges::find(scope.busyContents, &record->visContents) != scope.busyContents.end()) return kNoIcon;
        state = *parent;
    }
    uint32_t animated = 0;
    // Resolving can move `animationStartTime`, which the elapsed time below is measured from, and
    // `animated` gets the fields that the offset correction further down looks at.
    const ClientAppearance* look =
        record->animation ? Animated(record->animation, record->appearance, record->fallbackAppearance,
                                     &record->animationStartTime, &animated)
                          : world.Appearances().GetOrFallback(record->appearance, record->fallbackAppearance);
    if (look && look->IsPlaceholder()) look = nullptr;
    state.cid = isMob ? MakeMobCid(index) : MakeObjCid(index);
    state.instance = scope.nextInstance;
    const bool visible =
        isMob ? IsMobVisible(world, index, callFlags, sightFlags) : IsObjVisible(world, *record, callFlags, sightFlags);
    const bool screen = (callFlags & kExpandScreen) != 0;
    // Zero for an atom of its own, so the tests of single vis flags below all come out false
    // without a parent.
    const uint16_t visFlags = parent && look ? look->visFlags : 0;
    // The pixel offsets always count, while the step and the glide motion count only when asked
    // for. With pixelX 4, stepX -16 and a motion of 3, the state's x moves by -9, or by 4 without
    // motion.
    const auto addRecordOffsets = [&](bool withMotion) {
        state.offsets.x = static_cast<int16_t>(state.offsets.x + record->pixelX);
        state.offsets.y = static_cast<int16_t>(state.offsets.y + record->pixelY);
        state.offsets.w = static_cast<int16_t>(state.offsets.w + record->pixelW);
        state.offsets.z = static_cast<int16_t>(state.offsets.z + record->pixelZ);
        if (!withMotion) return;
        state.offsets.x = static_cast<int16_t>(state.offsets.x + record->stepX + RoundFloatToShort(record->motion[0]));
        state.offsets.y = static_cast<int16_t>(state.offsets.y + record->stepY + RoundFloatToShort(record->motion[1]));
    };
    if (!parent) {
        state.moving = record->glideActive;
        // A screen object stands where its screen_loc says, whatever its record's offsets.
        if (!screen) {
            addRecordOffsets(true);
            // Comes after the offsets are added, because LayerBias uses negative ones to find the
            // tile that the icon reaches into.
            state.layerBias = LayerBias(scope, record->x, record->y, state.offsets.x, state.offsets.y, state.moving);
        }
        TakeMouseOpacity(state, look);
    } else {
        // A child that shares icon, state, dir or id with its parent keeps the parent's `moving`
        // too, so both pick their frames by the same rule.
        if (!(visFlags & (kVisInheritIcon | kVisInheritIconState | kVisInheritDir | kVisInheritId))) {
            state.moving = record->glideActive;
        }
        // Leaves before anything is emitted, so a hidden child's images and contents are not drawn
        // either.
        if (visFlags & kVisHide) return kNoIcon;
        TakeVisChildIdentity(state, *parent, look, visFlags);
        // Only a child with a layer of its own gets a bias from its own tile. One that inherits
        // the id or the layer, or whose layer is below zero, keeps the parent's bias.
        if (!(visFlags & (kVisInheritId | kVisInheritLayer)) && look && !(look->layer < 0)) {
            state.layerBias = LayerBias(scope, record->x, record->y, state.offsets.x, state.offsets.y, state.moving);
        }
        // `keepOffsets` is set while the atoms on a held turf are expanded; a directly held
        // movable is placed on its parent and must not bring its own glide along.
        addRecordOffsets(parent->keepOffsets);
    }
    if (look) {
        ApplyAppearanceToRenderState(state, *look, kApplyKeepOffsets, visFlags);
        // The record keeps the way the movable faces; a look that carries a dir of its own overrides it.
        if (!parent && !HasOwnDir(*look)) {
            state.dir = record->dir;
            state.dir4 = record->derivedDir;
        }
        if ((animated & kAnimPixelOffsets) && !screen) {
            // The record holds the offsets of the look that the animation ends at: it moves by how far the look of
            // the moment lies from that one, so the offsets are not counted twice.
            const ClientAppearance& real =
                GetAppearanceOrDefault(world.Appearances(), record->appearance, record->fallbackAppearance);
            // If the animation ends at pixelX 10, the record already added 10. When the look of
            // the moment stands at 4, this adds 4 - 10, which leaves 4.
            state.offsets.x = static_cast<int16_t>(state.offsets.x + look->pixelX - real.pixelX);
            state.offsets.y = static_cast<int16_t>(state.offsets.y + look->pixelY - real.pixelY);
            state.offsets.w = static_cast<int16_t>(state.offsets.w + look->pixelW - real.pixelW);
            state.offsets.z = static_cast<int16_t>(state.offsets.z + look->pixelZ - real.pixelZ);
        }
    }
    const ClientFlick* flick = world.flicks.Get(record->flick);
    // Called before the flick is drawn and again before images and contents, since an unseen atom
    // skips the first call. It works from the look and not from earlier results, so a second run
    // changes nothing. The record's direction has to be written before EmitFlickIcons is given it.
    const auto flickRules = [&] {
        if (!flick) return;
        if (!look) {
            state.layer = defaultLayer;
            return;
        }
        if (!parent && IsFloatingPlane(look->plane)) state.plane = ResolvePlane(0, look->plane);
        if (HasOwnDir(*look)) {
            record->dir = look->dir;
            record->derivedDir = look->derivedDir;
        }
    };
    uint32_t base = kNoIcon;
    if (visible) {
        if (record->particleSet != kNoClientId) state.entryFlags |= kParticles;
        if (!flick) {
            // Passed as applied, because the state already carries the look of the moment, which
            // may be an animated one; the id only supplies the underlays, the overlays and the
            // icon to fall back on.
            base = EmitAppearanceIcons(record->appearance, record->fallbackAppearance, record->dir, record->derivedDir,
                                       state, true, true, world.time - record->animationStartTime);
        } else {
            flickRules();
            base = EmitFlickIcons(record->flick, record->dir, record->derivedDir, state);
        }
    }
    const bool hasContents = !record->visContents.empty() && visible;
    // Images can show on an atom that is not visible itself when kExpandHidden is set, and the
    // range is then empty. Visual contents need a visible holder.
    if ((record->imageHead != kNoClientId && (visible || (callFlags & kExpandHidden))) || hasContents) {
        IconRange range{.first = first, .count = out.size() - first};
        flickRules();
        if (record->imageHead != kNoClientId) {
            const uint32_t fromImages = AddAtomImages(record->imageHead, range, state);
            if (fromImages != kNoIcon) base = fromImages;
        }
        if (hasContents) {
            // A copy, so that the flick's icon reaches the children that inherit it without
            // changing the state of the movable.
            IconRenderState holder = state;
            if (flick) {
                holder.icon = flick->icon;
                holder.iconState = flick->iconState ? std::string_view(*flick->iconState) : std::string_view();
            }
            ExpandVisContents(record->visContents, range, holder, sightFlags);
        }
    }
    // Stepped after the contents, as the movable's own entries and its images carry the number
    // read at the start.
    ++scope.nextInstance;
    // A child leaves its float layers alone, because its icons belong to the parent's run, which
    // is resolved as a whole at the top.
    if (!parent) ResolveFloatLayers(std::span(out).subspan(first));
    SetBox(first, PixelBounds(record->boundX, record->boundY, record->boundX + record->boundWidth,
                              record->boundY + record->boundHeight));
    return base;
}

// Follows the same path as a movable, with the map cell as its record. The differences are that a
// turf never glides, takes its direction from the state and has the whole tile as its box.
uint32_t Expander::ExpandTurf(uint16_t x, uint16_t y, uint16_t z, uint32_t callFlags, uint32_t sightFlags,
                              const IconRenderState* parent) {
    MapCell* cell = world.GetMapCell(x, y, z);
    if (!cell) return kNoIcon;
    IconRenderState state = NewState();
    state.layer = kTurfLayer;
    const size_t first = out.size();
    if (parent) {
        if (std::ranges::find(scope.busyContents, &cell->visContents) != scope.busyContents.end()) return kNoIcon;
        state = *parent;
        state.moving = false;
    }
    const ClientAppearance* look =
        cell->animation ? Animated(cell->animation, cell->turf, cell->turfFallback, &cell->iconStartTime, nullptr)
                        : world.Appearances().GetOrFallback(cell->turf, cell->turfFallback);
    if (look && look->IsPlaceholder()) look = nullptr;
    state.cid = MakeTurfCid(x, y);
    state.instance = scope.nextInstance;
    // IsTurfVisible sets this bit for itself, but the test for images below reads `callFlags` too
    // and needs it as well.
    if (sightFlags & kSeeTurfs) callFlags |= kExpandHidden;
    const bool visible = IsTurfVisible(world, *cell, x, y, callFlags, sightFlags);
    const uint16_t visFlags = parent && look ? look->visFlags : 0;
    if (parent && (visFlags & kVisHide)) return kNoIcon;
    if (parent) {
        TakeVisChildIdentity(state, *parent, look, visFlags);
    } else {
        TakeMouseOpacity(state, look);
    }
    // Taken before the look is applied, so pixel offsets in the turf's own look do not move it to
    // another tile in the drawing order.
    state.layerBias = LayerBias(scope, x, y, state.offsets.x, state.offsets.y, false);
    if (look) ApplyAppearanceToRenderState(state, *look, kApplyPartly, visFlags);
    const ClientFlick* flick = world.flicks.Get(cell->flick);
    uint32_t base = kNoIcon;
    if (visible) {
        if (!flick) {
            base = EmitAppearanceIcons(cell->turf, cell->turfFallback, state.dir, state.dir4, state, true, true,
                                       world.time - cell->iconStartTime);
        } else {
            // Without a look nothing has set a layer for this turf, and a state copied from a
            // parent would still hold the parent's.
            if (!look) state.layer = kTurfLayer;
            base = EmitFlickIcons(cell->flick, state.dir, state.dir4, state);
        }
    }
    const bool hasContents = !cell->visContents.empty() && visible;
    if ((cell->imageHead != kNoClientId && (visible || (callFlags & kExpandHidden))) || hasContents) {
        IconRange range{.first = first, .count = out.size() - first};
        if (cell->imageHead != kNoClientId) {
            const uint32_t fromImages = AddAtomImages(cell->imageHead, range, state);
            if (fromImages != kNoIcon) base = fromImages;
        }
        if (hasContents) ExpandVisContents(cell->visContents, range, state, sightFlags);
    }
    ++scope.nextInstance;
    if (!parent) ResolveFloatLayers(std::span(out).subspan(first));
    SetBox(first, PixelBounds(0, 0, world.geometry.iconWidth, world.geometry.tileHeight));
    return base;
}

// An area covers many tiles, so its icons are built once per scope and copied for each call. The
// tile and flags of the first call settle visibility and layer bias for the cached list.
uint32_t Expander::ExpandArea(uint32_t index, uint32_t callFlags, uint32_t sightFlags, uint16_t x, uint16_t y) {
    ClientArea* area = world.GetArea(index);
    if (!area) return kNoIcon;
    auto [cached, made] = scope.areas.try_emplace(index);
    if (made) {
        std::vector<AtomIcon>& icons = cached->second.icons;
        // The inner expander writes into the cached list but shares the scope. That is why the
        // range starts at 0 and not at the end of `out`.
        Expander inner(scope, icons);
        IconRenderState state = NewState();
        const ClientAppearance* look =
            area->animation ? Animated(area->animation, area->appearance, area->fallbackAppearance,
                                       &area->animationStartTime, nullptr)
                            : world.Appearances().GetOrFallback(area->appearance, area->fallbackAppearance);
        if (look && look->IsPlaceholder()) look = nullptr;
        state.cid = {CidKind::kArea, index};
        state.layerBias = LayerBias(scope, x, y, 0, 0, false);
        if (look) ApplyAppearanceToRenderState(state, *look, kApplyPartly, 0);
        uint32_t base = kNoIcon;
        const bool visible = IsAreaVisible(world, *area, x, y, callFlags, sightFlags);
        if (visible) {
            if (world.flicks.Get(area->flick)) {
                state.layer = kAreaLayer;
                base = inner.EmitFlickIcons(area->flick, state.dir, state.dir4, state);
            } else {
                base = inner.EmitAppearanceIcons(area->appearance, area->fallbackAppearance, state.dir, state.dir4,
                                                 state, true, true, world.time - area->animationStartTime);
            }
        }
        IconRange range{.first = 0, .count = icons.size()};
        // The result is not used: the base icon of an area stays its own, even when an image is
        // shown on it.
        if (area->imageHead != kNoClientId) inner.AddAtomImages(area->imageHead, range, state);
        ResolveFloatLayers(icons);
        inner.SetBox(0, PixelBounds(0, 0, world.geometry.iconWidth, world.geometry.tileHeight));
        cached->second.base = base;
    }
    // Each copy gets the instance number of this call, so the same area on two tiles counts as two
    // instances.
    for (const AtomIcon& icon : cached->second.icons) {
        out.push_back(icon);
        out.back().instance = scope.nextInstance;
    }
    ++scope.nextInstance;
    return cached->second.base;
}

// Draws an appearance that belongs to no atom. The id is also given as its own fallback, which the
// emitter takes as having none.
uint32_t Expander::ExpandBareAppearance(uint32_t id) {
    const ClientAppearance* look = world.Appearances().Get(id);
    if (!look) return kNoIcon;
    IconRenderState state = NewState();
    state.instance = 1;
    ApplyAppearanceToRenderState(state, *look, kApplyKeepOffsets, 0);
    if (IsFloatingPlane(look->plane)) state.plane = ResolvePlane(0, look->plane);
    // A layer below zero floats on a holder; here there is none, so a fixed layer takes its place
    // before the icons are emitted.
    if (state.layer < 0) state.layer = 1.0f;
    const size_t first = out.size();
    const uint32_t base = EmitAppearanceIcons(id, id, state.dir, state.dir4, state, true, false, 0);
    ResolveFloatLayers(std::span(out).subspan(first));
    return base;
}

uint32_t Expander::ExpandEffect(uint32_t index, bool draw, uint32_t sightFlags, bool screen) {
    const ClientEffect* effect = world.effects.Get(index);
    if (!effect) return kNoIcon;
    IconRenderState state = NewState();
    state.cid = {CidKind::kEffect, index};
    state.instance = scope.nextInstance;
    state.moving = true;
    const size_t first = out.size();
    // Its place in tiles splits into a tile and the pixels into it.
    const float tileX = std::floor(effect->x), tileY = std::floor(effect->y);
    // Flooring keeps the rest between 0 and 1 even left of zero. With 32-pixel icons, x = 5.25 is
    // tile 5 and pixel 8, and x = -0.25 is tile -1 and pixel 24.
    const auto pixelX = FloatToInt16Clamped(std::floor((effect->x - tileX) * world.geometry.iconWidth));
    const auto pixelY = FloatToInt16Clamped(std::floor((effect->y - tileY) * world.geometry.tileHeight));
    // Seeing objects or pixels draws the effect even if the caller did not ask for it.
    draw = draw || (sightFlags & (kSeeObjs | kSeePixels)) != 0;
    if (const ClientAppearance* look = world.Appearances().Get(effect->appearance); look && !look->IsPlaceholder()) {
        ApplyAppearanceToRenderState(state, *look, kApplyPartly, 0);
        // On the screen the position replaces the offsets from the look, and no layer bias is
        // taken; on the map it is added to them.
        if (screen) {
            state.offsets = PixelOffsets(pixelX, pixelY, 0, 0);
        } else {
            state.offsets.x = static_cast<int16_t>(state.offsets.x + pixelX);
            state.offsets.y = static_cast<int16_t>(state.offsets.y + pixelY);
            state.layerBias =
                LayerBias(scope, static_cast<uint16_t>(FloatToInt16Clamped(tileX)),
                          static_cast<uint16_t>(FloatToInt16Clamped(tileY)), state.offsets.x, state.offsets.y, true);
        }
    }
    uint32_t base = kNoIcon;
    // An effect that is not drawn adds no icons, but it still uses up an instance number.
    if (draw) {
        state.entryFlags |= kEffect;
        base = EmitAppearanceIcons(effect->appearance, kNoClientId, effect->dir, effect->dir4, state, true, true,
                                   world.time - effect->startTime);
    }
    ++scope.nextInstance;
    ResolveFloatLayers(std::span(out).subspan(first));
    SetBox(first, PixelBounds(effect->boundX, effect->boundY, effect->boundX + effect->boundWidth,
                              effect->boundY + effect->boundHeight));
    return base;
}

void Expander::ExpandMissile(const ClientMissile& missile, uint16_t x, uint16_t y) {
    IconRenderState state = NewState();
    state.layer = kFlyLayer;
    state.moving = true;
    state.instance = scope.nextInstance++;
    // How far it has flown off the tile, in pixels.
    state.offsets.x = FloatToInt16Clamped((missile.x - static_cast<float>(x)) * world.geometry.iconWidth + 0.5f);
    // The half is for rounding to the nearest pixel: at 5.5 over tile 5 with 32-pixel icons, the
    // sum is 16.5 before the conversion.
    state.offsets.y = FloatToInt16Clamped((missile.y - static_cast<float>(y)) * world.geometry.iconHeight + 0.5f);
    const size_t first = out.size();
    // The look has not been applied to the state here, unlike for the other atoms, so the emitter
    // is told to do it.
    EmitAppearanceIcons(missile.appearance, kNoClientId, missile.dir, missile.derivedDir, state, false, true,
                        world.time - missile.createdTime);
    ResolveFloatLayers(std::span(out).subspan(first));
}

void ExpandMissileIcons(ExpansionScope& scope, uint16_t x, uint16_t y, uint32_t callFlags, std::vector<AtomIcon>& out) {
    ClientWorld& world = scope.world;
    Expander expander(scope, out);
    for (const std::optional<ClientMissile>& slot : world.Missiles()) {
        if (!slot) continue;
        // The tile that it has left, whichever way it flies.
        const auto onX = static_cast<uint16_t>(FloatToInt16Clamped(slot->x));
        const auto onY = static_cast<uint16_t>(FloatToInt16Clamped(slot->y));
        if (onX != x || onY != y || !IsMissileVisible(world, *slot, x, y, callFlags)) continue;
        expander.ExpandMissile(*slot, x, y);
    }
}

// Returns the slot index of the first missile that matches, or kNoClientId. It rounds to the
// nearest tile: at x = 5.7 the missile is found on tile 6, while ExpandMissileIcons converts the
// position without adding the half.
uint32_t FindMissileAt(const ClientWorld& world, uint16_t x, uint16_t y, uint32_t callFlags) {
    const std::vector<std::optional<ClientMissile>>& missiles = world.Missiles();
    for (size_t index = 0; index < missiles.size(); ++index) {
        const std::optional<ClientMissile>& slot = missiles[index];
        if (!slot) continue;
        // The tile that it is nearest to.
        const auto nearX = static_cast<uint16_t>(FloatToInt16Clamped(std::floor(slot->x + 0.5f)));
        const auto nearY = static_cast<uint16_t>(FloatToInt16Clamped(std::floor(slot->y + 0.5f)));
        if (nearX == x && nearY == y && IsMissileVisible(world, *slot, x, y, callFlags)) {
            return static_cast<uint32_t>(index);
        }
    }
    return kNoClientId;
}

// Packs x into the low half and y into the high half. Any negative view coordinate gives 0xFFFF,
// before the mapping is asked.
uint32_t ViewMapping::ViewToMapPacked(int16_t x, int16_t y) const {
    if (x < 0 || y < 0) return 0xFFFF;
    const PixelPoint map = ViewToMap(x, y);
    return uint32_t{static_cast<uint16_t>(map.x)} | uint32_t{static_cast<uint16_t>(map.y)} << 16;
}

// The order of the tests matters: each early refusal stands above the sight flag that would
// otherwise let the look through.
bool IsAppearanceVisible(const ClientWorld& world, uint32_t appearance, uint32_t fallback, uint32_t callFlags,
                         uint16_t x, uint16_t y, uint32_t sightFlags) {
    const ClientAppearance* record = world.Appearances().GetOrFallback(appearance, fallback);
    if (!record) return false;
    // Above 100 nothing helps, not even kSeeInvisibleAll, which is tested later.
    if (record->invisibility > 100) return false;
    if ((callFlags & kExpandUnlit) && !(callFlags & kExpandHidden)) {
        // On an unlit tile the look is seen only within its infra-luminosity, counted from 1 on
        // the eye's own tile. A reach of 3 shows it up to two tiles away in either axis, and a
        // reach of 0 not even where the eye stands. kExpandHidden skips this test.
        const int reach = record->infraLuminosity;
        const int eyeX = world.sightFromViewCentre ? world.view.centreX : world.view.viewerX;
        const int eyeY = world.sightFromViewCentre ? world.view.centreY : world.view.viewerY;
        if (std::abs(eyeX - x) + 1 > reach || std::abs(eyeY - y) + 1 > reach) {
            return false;
        }
    }
    if (sightFlags & kSeeInvisibleAll) return true;
    // Equal is enough: a viewer with `seeInvisible` 10 sees invisibility 10 but not 11.
    return world.view.seeInvisible >= record->invisibility;
}

bool IsMobVisible(const ClientWorld& world, uint32_t index, uint32_t callFlags, uint32_t sightFlags) {
    // Comes before any look at the record, so with kSeeSelf the player's own mob is seen at any
    // invisibility.
    if (index == world.playerMob && (sightFlags & kSeeSelf)) return true;
    // Lifts only the test for unlit tiles; the mob's invisibility still counts.
    if (sightFlags & kSeeMobs) callFlags |= kExpandHidden;
    const ClientMovable* record = world.GetMovable(MovableKind::kMob, index);
    return record && IsAppearanceVisible(world, record->appearance, record->fallbackAppearance, callFlags, record->x,
                                         record->y, sightFlags);
}

bool IsObjVisible(const ClientWorld& world, const ClientMovable& record, uint32_t callFlags, uint32_t sightFlags) {
    if (sightFlags & kSeeObjs) callFlags |= kExpandHidden;
    return IsAppearanceVisible(world, record.appearance, record.fallbackAppearance, callFlags, record.x, record.y,
                               sightFlags);
}

bool IsTurfVisible(const ClientWorld& world, const MapCell& cell, uint16_t x, uint16_t y, uint32_t callFlags,
                   uint32_t sightFlags) {
    // A cell without a turf is not visible even if it has a fallback, which IsAppearanceVisible
    // would otherwise accept.
    if (cell.turf == kNoClientId) return false;
    if (sightFlags & kSeeTurfs) callFlags |= kExpandHidden;
    return IsAppearanceVisible(world, cell.turf, cell.turfFallback, callFlags, x, y, sightFlags);
}

bool IsAreaVisible(const ClientWorld& world, const ClientArea& area, uint16_t x, uint16_t y, uint32_t callFlags,
                   uint32_t sightFlags) {
    // Areas have no sight flag of their own here and are revealed together with turfs.
    if (sightFlags & kSeeTurfs) callFlags |= kExpandHidden;
    return IsAppearanceVisible(world, area.appearance, area.fallbackAppearance, callFlags, x, y, sightFlags);
}

uint32_t GetTurfAppearance(ClientWorld& world, const ViewMapping& mapping, int16_t x, int16_t y, uint32_t* fallback,
                           uint8_t visible, uint32_t sightFlags, uint32_t* area) {
    const PixelPoint map = mapping.ViewToMap(x, y);
    // A view position carries no level, so the cell is looked up on the one that the window shows.
    const MapCell* cell = world.GetMapCell(static_cast<uint16_t>(map.x), static_cast<uint16_t>(map.y), world.window.z);
    return GetCellTurfAppearance(cell, fallback, visible != 0, sightFlags, area);
}

// A tiny amount that orders icons of equal layer by their place in the view. It is zero unless the
// map is drawn top-down and the atom stands on it.
float LayerBias(const ExpansionScope& scope, uint16_t x, uint16_t y, int16_t pixelX, int16_t pixelY, bool moving) {
    if (!scope.topDown || x == kNotOnMap) return 0;
    const int width = scope.world.geometry.iconWidth, height = scope.world.geometry.iconHeight;
    // Integer division rounds toward zero, so `- width + 1` makes it round down. At width 32,
    // offsets -1 to -32 move one tile left and -33 moves two. Positive offsets leave the tile as
    // it is.
    if (pixelX < 0 && width > 0) x = static_cast<uint16_t>(x + (pixelX - width + 1) / width);
    if (pixelY < 0 && height > 0) y = static_cast<uint16_t>(y + (pixelY - height + 1) / height);
    const PixelPoint view = scope.mapping.MapToView(x, y);
    // One row weighs as much as 32 columns. View tile (3,2) weighs 67, which gives a bias of about
    // -0.00026. A moving atom weighs 66 and so lies slightly above a still one on the same tile.
    const int weight = 32 * view.y - (moving ? 1 : 0) + view.x;
    return static_cast<float>(weight) * (-1.0f / 262144.0f);
}

uint32_t ExpandAtomIcons(ExpansionScope& scope, Cid cid, std::vector<AtomIcon>& out, uint32_t callFlags,
                         uint32_t sightFlags) {
    ClientWorld& world = scope.world;
    Expander expander(scope, out);
    switch (cid.kind) {
        case CidKind::kMob: return expander.ExpandMovable(MovableKind::kMob, cid.index, callFlags, sightFlags, nullptr);
        case CidKind::kObj: return expander.ExpandMovable(MovableKind::kObj, cid.index, callFlags, sightFlags, nullptr);
        case CidKind::kTurf:
            // The index of a turf cid holds x in its low half and y in its high half, so 458757 is
            // tile (5,7). The level is not in it and comes from the window.
            return expander.ExpandTurf(static_cast<uint16_t>(cid.index), static_cast<uint16_t>(cid.index >> 16),
                                       world.window.z, callFlags, sightFlags, nullptr);
        case CidKind::kTurfIndex: {
            const auto tile = world.TileOfMapIndex(cid.index);
            // The index form carries the level with it, so it can name a turf on another level
            // than the window's; an index without a tile gives no icon.
            if (!tile) return kNoIcon;
            return expander.ExpandTurf((*tile)[0], (*tile)[1], (*tile)[2], callFlags, sightFlags, nullptr);
        }
        case CidKind::kArea: return expander.ExpandArea(cid.index, callFlags, sightFlags, 0, 0);
        case CidKind::kAppearance: return expander.ExpandBareAppearance(cid.index);
        case CidKind::kEffect:
            return expander.ExpandEffect(cid.index, (callFlags & kDrawFlagBits) != 0, sightFlags,
                                         (callFlags & kExpandScreen) != 0);
        default: return kNoIcon;
    }
}

// Runs a full expansion only to learn the base icon, and the entries are dropped with the scratch
// list. The icon of `iconSource` is the starting value for an appearance that names none itself.
uint32_t GetAppearanceIcon(ExpansionScope& scope, uint32_t appearance, uint32_t iconSource) {
    std::vector<AtomIcon> scratch;
    Expander expander(scope, scratch);
    IconRenderState state = expander.NewState();
    if (const ClientAppearance* source = scope.world.Appearances().Get(iconSource)) state.icon = source->icon;
    return expander.EmitAppearanceIcons(appearance, kNoClientId, kSouth, kSouth, state, false, true, scope.world.time);
}

}  // namespace orvak::client
