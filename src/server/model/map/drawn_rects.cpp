/*
 * Computes the rectangle that an atom's drawing can touch, from its tile's corner and in map
 * pixels. GetDrawnRect recomputes an atom that is flagged or queued as changed; ComputeRect then
 * goes through its images and visual contents, and for the latter back into GetDrawnRect. Flags
 * cleared before descending, a busy mark on turfs and the shared `nesting` counter keep cycles
 * from running on. A movable's result waits for the flush to reach the update grid, while a turf's
 * recompute changes the grid at once.
 */
#include "server/model/map/drawn_rects.h"

#include <memory>
#include <span>

#include "server/model/appearances/appearance_bounds.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/effects/animation_step.h"
#include "server/model/map/vis_contents.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

/// The bit of `appearance_flags` that says that an atom is never to be seen from beyond its tile.
constexpr uint32_t kTileBoundFlag = 256;

/// Visual contents nested deeper than this count with the rectangles that they had last.
constexpr int kMaxNesting = 200;
// How many UniteVisContents calls are under way, one inside the other.
constinit int nesting = 0;

/// What goes into a rectangle besides the atom's own appearance.
struct Trimmings {
    std::span<const ImageId> images;
    std::span<const Value> visContents;
    const AnimationStep* animation = nullptr;

    bool IsEmpty() const { return images.empty() && visContents.empty() && !animation; }
};

Trimmings TrimmingsOf(const auto& atom) {
    return {atom.images, atom.visual ? atom.visual->visContents : std::span<const Value>(), atom.animation.get()};
}

template <typename Rect>
Rect Moved(Rect rect, PixelShift shift) {
    rect.Offset(shift.x, shift.y);
    return rect;
}

QXRectLite Transformed(QXRectLite rect, const Appearance* appearance) {
    if (appearance && appearance->HasTransform()) rect.Transform(appearance->transform);
    return rect;
}

PixelShift ShiftOf(const Appearance* appearance) {
    return appearance ? world.tile.Project(appearance->pixelOffsets) : PixelShift();
}

PixelShift TileCorner(TurfPoint point) {
    return {point.x * world.tile.iconWidth, point.y * world.tile.rowHeight};
}

bool IsTileBound(const Appearance* appearance) {
    return appearance && (appearance->ScriptFlags() & kTileBoundFlag) != 0;
}

void UniteVisContents(QXRectLite& rect, std::span<const Value> visContents) {
    const TurfPoint lowest = GetListLowestTurfXY(visContents);
    ++nesting;
    for (const Value shown : visContents) {
        const std::optional<QXRectLite> drawn = GetDrawnRect(shown);
        if (!drawn) continue;
        // What has no turf position counts as lying on the lowest turf and is not shifted. With
        // the lowest at (5, 7) and icons 32 wide, a turf at (6, 7) goes 32 ground pixels to the
        // right.
        const TurfPoint at = TurfValueToXYZ(shown).value_or(lowest);
        const PixelShift ground{(at.x - lowest.x) * world.tile.iconWidth, (at.y - lowest.y) * world.tile.tileHeight};
        rect.Union(Moved(*drawn, world.tile.Project(ground)));
    }
    --nesting;
}

/// Every place to which the steps take an untransformed rectangle.
QXRectLite AnimatedRect(QXRectLite plain, const AnimationStep& first) {
    const Appearance* start = GetAppearance(first.startAppearance);
    QXRectLite rect = Transformed(plain, start);
    for (const AnimationStep* step = &first; step; step = step->next.get()) {
        const Appearance* end = GetAppearance(step->endAppearance);
        // RecomputeDrawnRect adds the movable's own offsets afterwards, so a step counts only by
        // its distance from the start: an x offset going from 4 to 20 moves the rectangle by 16
        // before projection.
        if (end) rect.Union(Moved(Transformed(plain, end), ShiftOf(end) - ShiftOf(start)));
    }
    return rect;
}

QXRectLite ComputeRect(const PooledAppearance* appearance, const Trimmings& trimmings) {
    if (trimmings.IsEmpty()) return appearance ? appearance->visualBounds : QXRectLite();

    // Images and visual contents are united with the untransformed bounds, because the atom's
    // transform applies to them as well. Without any, the pooled bounds above are taken as final.
    QXRectLite rect = appearance ? appearance->rawBounds : QXRectLite();
    for (const ImageId id : trimmings.images) {
        Image& image = *GetImage(id);
        if (image.isChanged) RecomputeImageRect(image);
        rect.Union(image.drawnRect);
    }
    UniteVisContents(rect, trimmings.visContents);
    return trimmings.animation ? AnimatedRect(rect, *trimmings.animation) : Transformed(rect, appearance);
}

}  // namespace

std::optional<QXRectLite> GetDrawnRect(Value atom) {
    if (HidesFromVisContents(atom)) return std::nullopt;
    // At the limit the stored rectangle is used, even if out of date, so that the recursion stops.
    const bool mayRecompute = nesting < kMaxNesting;
    if (IsTurfOnMap(atom)) {
        if (mayRecompute && world.grid.movedTurfs.Contains(atom.datum)) RecomputeTurfRect(atom.datum);
        // Looked up after the recompute, which may have made or freed the record.
        const TurfExtra* extra = GetTurfExtra(atom.datum);
        return extra && extra->rect ? extra->rect->drawnRect : QXRectLite();
    }
    Movable* movable = IsMovableTag(atom.tag) ? GetMovable(atom) : nullptr;
    if (!movable) return std::nullopt;
    if (mayRecompute && movable->flags.Has(MovableFlag::kChanged)) RecomputeDrawnRect(*movable);
    return movable->drawnRect;
}

void RecomputeDrawnRect(Movable& movable) {
    // Cleared first, so that a cycle through a turf's visual contents ends here.
    movable.flags.Clear(MovableFlag::kChanged);
    const PooledAppearance* appearance = GetAppearance(movable.appearance);
    const PixelOffsets offsets = movable.pixelOffsets;
    // The step and the x and y offsets lie on the ground and are projected; w and z are added
    // below as they are.
    const PixelShift ground{RoundFloatToShort(movable.stepX) + offsets.x, RoundFloatToShort(movable.stepY) + offsets.y};
    const PixelShift shift = world.tile.Project(ground);

    movable.drawnRect = {};
    if (!IsTileBound(appearance)) {
        const QXRectLite rect = ComputeRect(appearance, TrimmingsOf(movable));
        movable.drawnRect = Moved(rect, shift + PixelShift{offsets.w, offsets.z});
    }
    movable.flags.Set(MovableFlag::kDrawsFar, BoundsBeyondTile(movable.drawnRect));

    const TurfPoint at = TurfValueToXYZ(movable.loc).value_or(TurfPoint());
    movable.level = static_cast<uint16_t>(at.z);
    // Takes the projected ground shift out and projects it again together with the tile's corner.
    // Where Project changes nothing, a corner at 96, a ground shift of 5 and a drawn edge at 5
    // give 5 + 101 - 5 = 101. Off a turf this is no real place, and FlushMovable does not use it.
    movable.mapRect = Moved(QXRect(movable.drawnRect), world.tile.Project(TileCorner(at) + ground) - shift);
}

void RecomputeImageRect(Image& image) {
    // Cleared before the visual contents are followed, so that a path back to this image finds its
    // last rectangle and stops.
    image.isChanged = false;
    const PooledAppearance* appearance = GetAppearance(image.appearance);
    QXRectLite rect = appearance ? appearance->rawBounds : QXRectLite();
    if (image.visual) UniteVisContents(rect, image.visual->visContents);

    const auto uniteWhole = [&](AppearanceId id) {
        if (const PooledAppearance* shown = GetAppearance(id)) rect.Union(shown->visualBounds);
    };
    if (image.animation) {
        uniteWhole(image.animation->startAppearance);
        for (const AnimationStep* step = image.animation.get(); step; step = step->next.get())
            uniteWhole(step->endAppearance);
    } else {
        rect = Transformed(rect, appearance);
    }
    image.drawnRect = Moved(rect, ShiftOf(appearance));
}

void RecomputeTurfRect(TurfId turf) {
    const MapCell* cell = GetTurfCell(turf);
    TurfExtra* extra = GetTurfExtra(turf);
    // A turf that is already being computed was reached again through its own visual contents; the
    // inner caller then gets the rectangle it had before.
    if (!cell || (extra && extra->isComputingRect)) return;

    const PooledAppearance* appearance = GetAppearance(cell->appearance);
    QXRectLite rect;
    if (!IsTileBound(appearance)) {
        if (extra) extra->isComputingRect = true;
        rect = ComputeRect(appearance, extra ? TrimmingsOf(*extra) : Trimmings());
        if (extra) extra->isComputingRect = false;
    }

    // The old marks can be found only with the old rectangle, so they go before a new one is
    // stored.
    if (const std::unique_ptr<TurfRect> old = extra ? std::move(extra->rect) : nullptr) {
        world.grid.Unmark(MakeTurfValue(turf), old->mapRect, old->level);
    }
    // A turf that keeps to its tile stores no rectangle, which GetDrawnRect gives as an empty one.
    if (!BoundsBeyondTile(rect)) return FreeTurfExtraIfEmpty(turf);

    const TurfPoint at = world.map.extent.PointOf(turf);
    const QXRect mapRect = Moved(QXRect(rect), world.tile.Project(TileCorner(at)));
    // Not through `extra`, which is null for a bare turf whose appearance alone draws far.
    GetTurfContentsRecord(turf)->rect =
        std::make_unique<TurfRect>(TurfRect{mapRect, rect, static_cast<uint16_t>(at.z)});
    world.grid.Mark(MakeTurfValue(turf), mapRect, at.z);
}

QXRect ClientViewPixelRect(const ViewWindow& view, TurfPoint centre) {
    const int64_t width = world.tile.iconWidth;
    const int64_t height = world.tile.iconHeight;
    const int reachX = view.halfWidth + 1;
    const int reachY = view.halfHeight + 1;
    const PixelShift shift = world.tile.Project(view.groundOffset) + view.screenOffset;
    // With 32-pixel icons, a half width of 7 and the centre at x 10, the reach is 8 and the
    // unshifted rectangle runs from 32 * 2 = 64 to 32 * 19 = 608: 15 tiles in view and one more on
    // either side.
    if (world.tile.projection != MapProjection::kIsometric) {
        return Moved(QXRect(width * (centre.x - reachX), height * (centre.y - reachY), width * (centre.x + reachX + 1),
                            height * (centre.y + reachY + 1)),
                     shift);
    }
    const int middle = (centre.x + centre.y) / 2;
    // A centre at (10, 14) has middle 12 and depth 4. With half sizes of 7 and 32-pixel icons, x
    // runs from 128 to 672 and y from -96 to 160. The 2 added for the upper edge rounds halves up:
    // depth 6 counts as 2 there, but as 1 below.
    const int depth = centre.y - centre.x;
    return Moved(QXRect(width * (middle - reachX), width * (depth / 4 - reachY / 2), width * (middle + reachX + 1),
                        width * ((depth + 2) / 4 + reachY / 2)),
                 shift);
}

}  // namespace orvak::server
