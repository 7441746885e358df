/*
 * Looks for a place in an area where a movable may enter, by asking the script's `Enter` for the
 * turfs that its box would cover. The search starts at the area's first turf and tries one corner
 * tile after another, keeping the answers so that neighbouring corners can share them. Script runs
 * in the middle of the search and may delete the movable or the area, so both are held as rooted
 * values and read afresh.
 */
#include "server/model/map/area_entry.h"

#include <cmath>
#include <unordered_map>

#include "server/model/map/areas.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

/// How a box lies along one axis.
struct Footprint {
    int offset = 0;      ///< Within its first tile.
    int extraTiles = 0;  ///< Beyond it.
};

// With tiles of 32, a step of 40 and a size of 32 start at 40: offset 8, and (8 - 1 + 32) / 32 = 1
// extra tile. A start of -8 wraps to offset 24. The tolerance lets a step of 7.9995 count as 8.
Footprint MeasureFootprint(int bound, float step, int size, int tileSize) {
    constexpr float kTolerance = 1.0f / 1024;
    const int start = bound + FloatToInt16Clamped(std::floor(step + kTolerance));
    const int offset = (start % tileSize + tileSize) % tileSize;
    return {offset, size != 0 ? (offset - 1 + size) / tileSize : 0};
}

class EntrySearch {
public:
    EntrySearch(const RootedValue& movable, const RootedValue& area, const Movable& record)
        : movable(movable), area(area), isPixelMover(UsesPixelMovement(record)) {
        // Any other movable keeps both footprints at zero, so only the corner tile is asked.
        if (!isPixelMover) return;
        across = MeasureFootprint(record.bounds.pos.x, record.stepX, record.bounds.size.w, world.tile.iconWidth);
        up = MeasureFootprint(record.bounds.pos.y, record.stepY, record.bounds.size.h, world.tile.tileHeight);
    }

    Value Run(TurfPoint first) {
        const MapExtent& extent = world.map.extent;
        for (int z = first.z; z < extent.MaxZ(); ++z) {
            // Stopping short by the extra tiles keeps the whole footprint on the map.
            for (int y = first.y; y < extent.MaxY() - up.extraTiles; ++y) {
                for (int x = first.x; x < extent.MaxX() - across.extraTiles; ++x) {
                    if (movable->IsNull() || area->IsNull()) return kNullValue;
                    if (Fits({x, y, z})) return Settle({x, y, z});
                }
            }
        }
        return kNullValue;
    }

private:
    bool Fits(TurfPoint corner) {
        // Only the corner must belong to the area; the other covered turfs may lie elsewhere. This
        // cheap test also comes before any script call.
        if (GetAreaIdOf(GetTurfAt(corner)) != area->datum) return false;
        for (int y = corner.y; y <= corner.y + up.extraTiles; ++y) {
            for (int x = corner.x; x <= corner.x + across.extraTiles; ++x) {
                if (!MayEnter(GetTurfAt({x, y, corner.z}))) return false;
            }
        }
        return true;
    }

    bool MayEnter(Value turf) {
        const Value mover = movable.Get();
        if (turf.IsNull() || mover.IsNull()) return false;
        // Footprints of neighbouring corners share turfs, so a turf that refused once is not asked
        // again. The new entry reads false until the call has returned.
        const auto [answer, isNew] = answers.try_emplace(turf.datum);
        if (isNew) {
            const OwnedValue result =
                OwnedValue::Adopt(CallProcByName(mover, kServerQuery, FixedName::kEnter, turf, {&mover, 1}));
            answer->second = ValueIsTrue(result.Get());
        }
        return answer->second;
    }

    Value Settle(TurfPoint corner) const {
        if (isPixelMover)
            SetMovableStepXY(movable.Get(), static_cast<float>(across.offset), static_cast<float>(up.offset));
        return GetTurfAt(corner);
    }

    // References to the caller's roots, which must outlive the search.
    const RootedValue& movable;
    const RootedValue& area;
    bool isPixelMover;
    Footprint across;
    Footprint up;
    std::unordered_map<TurfId, bool> answers;
};

}  // namespace

Value FindEntryTurf(const RootedValue& movable, const RootedValue& area) {
    // `record` is read only while the search is constructed, before any script can delete the
    // movable.
    const Movable* record = GetMovable(movable.Get());
    const std::optional<TurfPoint> first = TurfValueToXYZ(GetAreaFirstTurf(IdIfType(area.Get(), ValueTag::kArea)));
    return record && first ? EntrySearch(movable, area, *record).Run(*first) : kNullValue;
}

}  // namespace orvak::server
