#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "server/model/memory/id_index.h"
#include "server/model/world/object_records.h"

// A turf is a position, not a record. What it is lies in a cell that it shares with every turf like it; contents and
// vars lie in records that only the turfs with some have.

namespace orvak::server {

using CellId = uint32_t;

/// Tile coordinates, from zero.
struct TurfPoint {
    int x = 0;
    int y = 0;
    int z = 0;

    friend bool operator==(TurfPoint, TurfPoint) = default;
};

/// Divides by a number that seldom changes, with a multiplication.
class FastDivider {
public:
    constexpr explicit FastDivider(uint32_t divisor = 1) : factor(divisor > 1 ? UINT64_MAX / divisor + 1 : 0) {}

    constexpr uint32_t Divide(uint32_t number) const {
        __extension__ using Wide = unsigned __int128;
        return factor == 0 ? number : static_cast<uint32_t>((Wide{factor} * number) >> 64);
    }

private:
    uint64_t factor;
};

/// The size of a map, and with it the numbering of its turfs.
class MapExtent {
public:
    static constexpr int kMaxSide = 32767;
    static constexpr uint32_t kMaxTurfs = INT32_MAX;

    constexpr MapExtent() = default;

    /// Nothing when a side is negative or the map too large to number.
    static std::optional<MapExtent> Make(int maxx, int maxy, int maxz);

    int MaxX() const { return maxx; }
    int MaxY() const { return maxy; }
    int MaxZ() const { return maxz; }
    uint32_t LayerSize() const { return static_cast<uint32_t>(maxx * maxy); }
    uint32_t TurfCount() const { return turfCount; }

    bool Contains(TurfPoint point) const {
        return point.x >= 0 && point.x < maxx && point.y >= 0 && point.y < maxy && point.z >= 0 && point.z < maxz;
    }

    /// For a point on the map.
    TurfId IdOf(TurfPoint point) const { return static_cast<TurfId>((point.z * maxy + point.y) * maxx + point.x); }

    /// For an id on the map.
    TurfPoint PointOf(TurfId turf) const {
        const auto row = static_cast<int>(byWidth.Divide(turf));
        const auto z = static_cast<int>(byHeight.Divide(static_cast<uint32_t>(row)));
        return {static_cast<int>(turf) - row * maxx, row - z * maxy, z};
    }

private:
    int maxx = 0;
    int maxy = 0;
    int maxz = 0;
    uint32_t turfCount = 0;
    FastDivider byWidth;
    FastDivider byHeight;
};

/// What tells one cell from another. An interned cell holds a reference to its appearances, but none to its area.
struct CellContent {
    TypeId type = kNoId;
    AppearanceId appearance = kNoId;
    AreaId area = kNoId;
    IdArrayId extraAppearances = kNoId;

    friend bool operator==(const CellContent&, const CellContent&) = default;
};

struct MapCell : CellContent {
    bool isLive = false;
    bool isPinned = false;  ///< Kept even when no turf has it.
};

struct MapCellTable {
    std::vector<MapCell> cells;
    std::vector<CellId> freeIds;  ///< The lowest is last.
    IdIndex index;
    uint32_t lastCollectionTick = 0;
};

/// Where a turf draws, kept only while that is beyond its tile.
struct TurfRect {
    QXRect mapRect;
    QXRectLite drawnRect;
    uint16_t level = 0;
};

/// All that is on a turf.
struct TurfExtra {
    Contents contents;
    std::vector<Value> overlaps;  ///< The movables on other turfs whose boxes reach into this one. No references.
    std::vector<ImageId> images;
    std::unique_ptr<VisualSlot> visual;
    std::unique_ptr<AnimationStep> animation;
    std::unique_ptr<TurfRect> rect;
    bool isComputingRect = false;

    TurfExtra();
    ~TurfExtra();

    static void* operator new(size_t) { return BlockPool::Allocate<TurfExtra>(1); }
    static void operator delete(void* record) { BlockPool::Free(static_cast<TurfExtra*>(record), 1); }
};

/// A record for some of the turfs. Finding one takes two loads, and a stretch of the map without any takes no room.
template <typename Record>
class SparseTurfTable {
public:
    Record* Find(TurfId turf) const {
        const Page* page = turf / kPageSize < pages.size() ? pages[turf / kPageSize].get() : nullptr;
        return page ? (*page)[turf % kPageSize].get() : nullptr;
    }

    Record& FindOrAdd(TurfId turf) {
        std::unique_ptr<Record>& place = PlaceOf(turf);
        if (!place) place = std::make_unique<Record>();
        return *place;
    }

    void Put(TurfId turf, std::unique_ptr<Record> record) { PlaceOf(turf) = std::move(record); }
    std::unique_ptr<Record> Take(TurfId turf) { return Find(turf) ? std::move(PlaceOf(turf)) : nullptr; }

    /// Calls `visit(turf, record)` by rising id. It may add and remove records.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (uint32_t page = 0; page < pages.size(); ++page) {
            if (!pages[page]) continue;
            for (TurfId turf = page * kPageSize; turf < (page + 1) * kPageSize; ++turf) {
                if (Record* record = Find(turf)) visit(turf, *record);
            }
        }
    }

private:
    static constexpr uint32_t kPageSize = 64;
    using Page = std::array<std::unique_ptr<Record>, kPageSize>;

    std::unique_ptr<Record>& PlaceOf(TurfId turf) {
        if (turf / kPageSize >= pages.size()) pages.resize(turf / kPageSize + 1);
        std::unique_ptr<Page>& page = pages[turf / kPageSize];
        if (!page) page = std::make_unique<Page>();
        return (*page)[turf % kPageSize];
    }

    std::vector<std::unique_ptr<Page>> pages;
};

struct TurfMap {
    MapExtent extent;
    std::vector<CellId> turfCells;  ///< By turf. `kNoId` only while the world loads.
    MapCellTable cells;
    SparseTurfTable<TurfExtra> extras;
    SparseTurfTable<Object> vars;
    bool isResizing = false;
};

}  // namespace orvak::server
