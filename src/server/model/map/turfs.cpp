/*
 * Manages what a turf has beyond its map cell: the extra record, which is added on demand, and its
 * variables. It also swaps a turf's type in place, and turns a pixel position into a turf and the
 * offset left over. An extra record goes away through RemoveTurfContentsRecord, called directly or
 * once FreeTurfExtraIfEmpty finds nothing left in it.
 */
#include "server/model/world/turfs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/effects/animation_step.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/locations.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/deletion.h"
#include "server/model/objects/variables.h"
#include "server/model/values/script_calls.h"

namespace orvak::server {
namespace {

bool IsEmpty(const TurfExtra& extra) {
    const AnimationStep* step = extra.animation.get();
    // A key below 0, or one no further back than kAnimationGraceTime, keeps the record alive.
    const bool isAnimated = step && (TimelineKey(*step) < 0 || TimelineKey(*step) >= world.time - kAnimationGraceTime);
    return extra.contents.IsEmpty() && extra.overlaps.empty() && extra.images.empty() && !extra.visual && !extra.rect &&
           !isAnimated && !extra.isComputingRect;
}

bool DrawsFar(AppearanceId id) {
    const PooledAppearance* appearance = GetAppearance(id);
    return appearance && appearance->drawsFar;
}

/// Moves whole tiles from the offset to the coordinate, which stays below `limit`.
void CarryTiles(int& coordinate, float& offset, int tileSize, int limit) {
    constexpr float kTolerance = 1.0f / 1024;
    // Floor makes negative offsets borrow a tile: with tiles of 32, coordinate 3 and offset 40
    // become 4 and 8, while 3 and -5 become 2 and 27.
    const float tiles = std::floor((offset + kTolerance) / static_cast<float>(tileSize));
    // What the map's edge does not let through stays in the offset: coordinate 0 with offset -5 is
    // left as it is.
    const int carried = std::clamp<int>(FloatToInt16Clamped(tiles), -coordinate, limit - 1 - coordinate);
    coordinate += carried;
    offset -= static_cast<float>(carried * tileSize);
}

}  // namespace

TurfExtra* GetTurfContentsRecord(TurfId turf) {
    // Asking is enough to add a record, so one that stays unused lingers until
    // FreeTurfExtraIfEmpty is called.
    return turf < world.map.extent.TurfCount() ? &world.map.extras.FindOrAdd(turf) : nullptr;
}

void FreeTurfExtraIfEmpty(TurfId turf) {
    if (const TurfExtra* extra = GetTurfExtra(turf); extra && IsEmpty(*extra)) RemoveTurfContentsRecord(turf);
}

void RemoveTurfContentsRecord(TurfId turf) {
    // Taken out of the table first, so that the calls below cannot find a half-dismantled record
    // there. It is freed on return.
    const std::unique_ptr<TurfExtra> extra = world.map.extras.Take(turf);
    if (!extra) return;
    OrphanImages(extra->images);
    if (extra->animation) ReleaseAnimationChain(extra->animation);
    if (extra->rect) world.grid.Unmark(MakeTurfValue(turf), extra->rect->mapRect, extra->rect->level);
}

void ClearTurfVars(TurfId turf) {
    if (const std::unique_ptr<Object> vars = world.map.vars.Take(turf)) ClearVarStore(*vars);
}

void SetTurfType(Value usr, TypeId type, Value target) {
    if (!GetTurfCellOfValue(target)) return RuntimeError("bad loc");
    if (!GetTypeRecord(type)) return RuntimeError("bad turf");

    const RootedValue turf(target);
    CallTurfDelProc(usr, target);
    const AppearanceId appearance = GetTypeAppearance(type);
    // The deletion proc runs script code that may change the map, so the cell is looked up again
    // and its old appearance read only now.
    const MapCell* cell = GetTurfCellOfValue(turf.Get());
    if (!cell) return;

    CellContent content = *cell;
    const AppearanceId oldAppearance = std::exchange(content.appearance, appearance);
    content.type = type;
    SetTurfCell(turf->datum, content);
    if (appearance != oldAppearance) {
        if (DrawsFar(oldAppearance) || DrawsFar(appearance)) MarkTurfChanged(turf->datum);
        world.viewers->UpdateClientsSeeingLoc(turf->datum);
    }
    // Must come before the init proc, or the variables that it sets would be lost.
    ClearTurfVars(turf->datum);
    RunTypeInitProc(usr, turf.Get(), type);
}

void MapPositionToCell(Value& turf, float& x, float& y) {
    std::optional<TurfPoint> point = TurfValueToXYZ(turf);
    if (!point) return;
    CarryTiles(point->x, x, world.tile.iconWidth, world.map.extent.MaxX());
    CarryTiles(point->y, y, world.tile.tileHeight, world.map.extent.MaxY());
    turf = GetTurfAt(*point);
}

}  // namespace orvak::server
