/*
 * Works out which map tiles the player sees by running the base class's sight algorithm over the
 * client's own copy of the map. `Compute` turns the setup into view settings and notes the view's
 * lower left corner, which `ReadCell` uses to turn the algorithm's columns and rows into map tiles
 * and `At` uses to go the other way. Each cell read joins what the map cell holds with the light
 * of atoms gliding near it. Until the first `Compute`, and again after `MakeBlind`, `At` reports
 * nothing seen.
 */
#include "client/display/list/client_map_view.h"

#include <algorithm>
#include <cmath>

#include "client/display/expansion/appearance_animation.h"

namespace orvak::client {

namespace {

/// Bit 0 of an appearance's flag word: it stops sight and light.
constexpr uint64_t kOpaqueBit = 0x1;

// Looks up the stored look without animation. The result may be null, so callers test it before
// use.
const ClientAppearance* ShownAppearance(const ClientWorld& world, uint32_t appearance, uint32_t fallback) {
    return world.Appearances().GetOrFallback(appearance, fallback);
}

/// The look of an atom on the cell as it is shown now: what its animation makes of it at the client's time.
const ClientAppearance* ShownAppearance(ClientWorld& world, AnimationChain& animation, uint32_t appearance,
                                        uint32_t fallback) {
    if (!animation) return ShownAppearance(world, appearance, fallback);
    const AnimationClock clock{.appearances = world.Appearances(), .time = world.time};
    return ResolveAnimatedAppearance(clock, animation, appearance, fallback, nullptr, nullptr);
}

}  // namespace

// Light and infrared only rise and transparency is only ever cleared, so the order in which the
// objects are folded in does not change the result.
TileSight ClientMapView::GatherTileSight(ClientWorld& world, uint16_t x, uint16_t y, uint16_t z) {
    // Beyond the map, as the world's view has it, light and sight pass.
    TileSight sight{.isAreaLit = true, .isTransparent = true};
    MapCell* cell = world.GetMapCell(x, y, z);
    if (!cell) return sight;
    // On a real cell the area counts as dark until a look with luminosity shows otherwise, so a
    // cell whose area has no record stays unlit.
    sight.isAreaLit = false;
    const auto fold = [&](const ClientAppearance* look, bool lights) {
        if (!look) return;
        if (lights) sight.light = std::max(sight.light, look->luminosity);
        sight.infrared = std::max(sight.infrared, look->infraLuminosity);
        if (look->flags & kOpaqueBit) sight.isTransparent = false;
    };
    const ClientAppearance* turf = ShownAppearance(world, cell->animation, cell->turf, cell->turfFallback);
    // `fold` passes over a null look, so a turf without one has to block sight here.
    if (!turf || turf->IsPlaceholder()) sight.isTransparent = false;
    fold(turf, true);
    if (ClientArea* area = world.GetArea(cell->area)) {
        const ClientAppearance* look =
            ShownAppearance(world, area->animation, area->appearance, area->fallbackAppearance);
        // The area's luminosity stays out of the tile's light and only decides `isAreaLit`, but
        // its infrared and its opacity count like those of the other objects.
        fold(look, false);
        if (look) sight.isAreaLit = look->luminosity != 0;
    }
    for (const auto& [kind, ids] : {std::pair{MovableKind::kObj, &cell->objs}, {MovableKind::kMob, &cell->mobs}}) {
        for (auto id = ids->rbegin(); id != ids->rend(); ++id) {
            if (ClientMovable* movable = world.GetMovable(kind, *id)) {
                fold(ShownAppearance(world, movable->animation, movable->appearance, movable->fallbackAppearance),
                     true);
            }
        }
    }
    return sight;
}

void ClientMapView::Compute(const SightSetup& setup) {
    const auto [left, bottom, right, top] = setup.margins;
    int centreX = setup.centreX, centreY = setup.centreY;
    // A view with more margin on one side than the other is centred between the wider margins.
    if (right > left) centreX += right - left;
    if (top > bottom) centreY += top - bottom;
    const int halfWidth = std::max(left, right), halfHeight = std::max(bottom, top);
    ViewSettings view;
    view.x = centreX;
    view.y = centreY;
    // With margins of 1 left and 3 right, a view 15 wide and centre 10, the centre moves to 12 and
    // the width is 21: columns 2 to 22, which hold both margins.
    view.width = 2 * halfWidth + setup.viewWidth;
    view.height = 2 * halfHeight + setup.viewHeight;
    // Measured from the moved centre, so that the shift leaves the eye where it was: sight from 10
    // with the centre at 12 gives -2.
    view.offsetX = setup.sightX - centreX;
    view.offsetY = setup.sightY - centreY;
    constexpr uint32_t kSeesAll = kSeeMobs | kSeeObjs | kSeeTurfs;
    // All three flags are needed; one or two of them do not make the whole view seen.
    view.seesAll = (setup.sightFlags & kSeesAll) == kSeesAll;
    view.isBlind = (setup.sightFlags & kBlind) != 0;
    view.viewerLight = setup.viewerLight;
    view.seesInfrared = (setup.sightFlags & kSeeInfrared) != 0;
    view.seesThrough = (setup.sightFlags & kSeeThrough) != 0;
    // As the world's own view does, walls that join walls in sight are shown.
    view.fillsCorners = true;
    ownLight = setup.ownLight;
    // One tile short of the view, because columns and rows count from 1: centre 12 and width 21
    // give corner 1, and column 1 is then map tile 2.
    cornerX = centreX - view.width / 2 - 1;
    cornerY = centreY - view.height / 2 - 1;
    blind = false;
    SetParams(view);
    // Comes last, since `ReadCell` depends on the corner and `ownLight` set above.
    MapView::Compute();
}

// The last result stays in the base class; the flag only makes `At` hide it.
void ClientMapView::MakeBlind() {
    blind = true;
}

Visibilities ClientMapView::At(uint16_t x, uint16_t y) const {
    const ViewSettings& view = Settings();
    const int column = x - cornerX, row = y - cornerY;
    // The difference is taken in `int`, so a tile left of or below the view gives a column or row
    // under 1 and is turned away before the lookup.
    if (blind || column < 1 || column > view.width || row < 1 || row > view.height) return {};
    return VisibilityAt(column, row);
}

TileSight ClientMapView::ReadCell(int column, int row) const {
    const int x = cornerX + column, y = cornerY + row;
    // Tested before the casts, as a view at the map's edge reaches past it and -1 would wrap to
    // 65535. Such a place is as open and lit as one without a cell.
    if (x < 0 || y < 0 || x > UINT16_MAX || y > UINT16_MAX) return TileSight{.isAreaLit = true, .isTransparent = true};
    TileSight sight = GatherTileSight(world, static_cast<uint16_t>(x), static_cast<uint16_t>(y), world.window.z);
    FoldGlidingLight(static_cast<uint16_t>(x), static_cast<uint16_t>(y), sight);
    return sight;
}

void ClientMapView::FoldGlidingLight(uint16_t x, uint16_t y, TileSight& sight) const {
    // Only glides from tile to tile carry their light along.
    if ((world.glideRules & ClientWorld::kPixelRules) || !(world.glideRules & ClientWorld::kTileGliding)) return;
    constexpr uint8_t kOwnMobLight = 2;
    const int width = world.geometry.iconWidth, height = world.geometry.tileHeight;
    for (const Cid atom : world.GlidingAtoms()) {
        const ClientMovable* movable = world.MovableOf(atom);
        if (!movable || !movable->OnMap() || movable->z != world.window.z) continue;
        // Pixels between the atom as drawn and this cell. With tiles 32 wide, an atom one tile to
        // the right with motion -8 is 24 away and lights this cell, and at -8 from its own cell it
        // lights that too.
        const float apartX = static_cast<float>((movable->x - x) * width) + movable->motion[0];
        const float apartY = static_cast<float>((movable->y - y) * height) + movable->motion[1];
        // A full tile apart is already too far, so an atom with no motion left lights only its own
        // tile.
        if (std::abs(apartX) >= static_cast<float>(width) || std::abs(apartY) >= static_cast<float>(height)) continue;
        if (const ClientAppearance* look = ShownAppearance(world, movable->appearance, movable->fallbackAppearance)) {
            sight.light = std::max(sight.light, look->luminosity);
            sight.infrared = std::max(sight.infrared, look->infraLuminosity);
        }
        // The player's mob gives at least this light even when it has no look, but only while it
        // is among the gliding atoms.
        if (ownLight && atom == MakeMobCid(world.playerMob)) sight.light = std::max(sight.light, kOwnMobLight);
    }
}

}  // namespace orvak::client
