/*
 * Stores each distinct cell content once and lets turfs refer to it by id. InternMapCell finds or
 * adds a content, and SetTurfCell puts it on a turf. Uses of a cell are not counted: a collection
 * scans the turfs and frees live cells that no turf names and that are not pinned. An id fresh
 * from InternMapCell must therefore be set on a turf or pinned before the next collection.
 */
#include <new>
#include <vector>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

constexpr TableKind kCellTable{"map cells", 2048};
constexpr uint32_t kTicksBetweenCollections = 600;
constexpr size_t kCellsBetweenCollections = 0x8000;

// Takes the raw bytes, so contents that compare equal must also match byte for byte, any padding
// included.
uint32_t HashCell(const CellContent& content) {
    return HashBytes(&content, sizeof content);
}

void FreeCell(MapCellTable& table, CellId id) {
    // Copied out before the slot is cleared, since the hash and the references are still needed.
    const CellContent content = std::exchange(table.cells[id], {});
    table.index.Erase(HashCell(content), id);
    table.freeIds.push_back(id);
    AppearanceDecRef(content.appearance);
    AppearanceIdArrayDecRef(content.extraAppearances);
}

void FreeUnusedCells(MapCellTable& table) {
    std::vector<bool> isUsed(table.cells.size());
    for (const CellId id : world.map.turfCells) {
        if (id != kNoId) isUsed[id] = true;
    }
    table.lastCollectionTick = world.ticks;
    table.freeIds.clear();
    // Runs downwards, so that the lowest id ends up last in the list and TakeCellId hands it out
    // first: with 3 and 8 free, 3 goes before 8. The list was emptied above because free slots are
    // all added again here.
    for (auto id = static_cast<CellId>(table.cells.size()); id-- > 0;) {
        if (id == kNoId || isUsed[id] || table.cells[id].isPinned) continue;
        if (table.cells[id].isLive) {
            FreeCell(table, id);
        } else {
            table.freeIds.push_back(id);
        }
    }
}

CellId TakeCellId(MapCellTable& table) {
    const size_t count = table.cells.size();
    if (table.freeIds.empty() && count != 0 && (count % kCellsBetweenCollections == 0 || count >= kMaxTableSize)) {
        CollectMapCells(true);
    }
    if (!table.freeIds.empty()) {
        const CellId id = table.freeIds.back();
        table.freeIds.pop_back();
        return id;
    }
    if (count >= kMaxTableSize) {
        ReportTableLimit(kCellTable);
        return kNoId;
    }
    // The slot numbered `kNoId` is skipped, as that id stands for no cell: a table of that size
    // grows by two and gives out `kNoId` + 1.
    table.cells.resize(count == kNoId ? count + 2 : count + 1);
    return static_cast<CellId>(table.cells.size() - 1);
}

}  // namespace

std::optional<MapExtent> MapExtent::Make(int maxx, int maxy, int maxz) {
    for (const int side : {maxx, maxy, maxz}) {
        if (side < 0 || side > kMaxSide) return std::nullopt;
    }
    // In 64 bits, because a product such as 3000 * 3000 * 500 = 4,500,000,000 does not fit in 32.
    const int64_t turfCount = int64_t{maxx} * maxy * maxz;
    if (turfCount > kMaxTurfs) return std::nullopt;

    MapExtent extent;
    extent.maxx = maxx;
    extent.maxy = maxy;
    extent.maxz = maxz;
    extent.turfCount = static_cast<uint32_t>(turfCount);
    extent.byWidth = FastDivider(static_cast<uint32_t>(maxx));
    extent.byHeight = FastDivider(static_cast<uint32_t>(maxy));
    return extent;
}

bool CreateMap(const MapExtent& extent) {
    try {
        world.map.turfCells.assign(extent.TurfCount(), kNoId);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once the turfs are allocated, so a failure leaves the old extent.
    world.map.extent = extent;
    return true;
}

CellId InternMapCell(const CellContent& original) {
    const CellContent content = original;  // which may lie in the table
    MapCellTable& table = world.map.cells;
    const uint32_t hash = HashCell(content);
    const CellId known = table.index.Find(hash, [&](CellId id) { return content == table.cells[id]; });
    // A known cell holds its references already, so none are added.
    if (known != kNoId) return known;

    // Before a collection can release the appearances that it shares with an unused cell.
    AppearanceIncRef(content.appearance);
    AppearanceIdArrayIncRef(content.extraAppearances);
    const CellId id = TakeCellId(table);
    if (id == kNoId) {
        AppearanceDecRef(content.appearance);
        AppearanceIdArrayDecRef(content.extraAppearances);
        return kNoId;
    }
    table.cells[id] = {content, true};
    table.index.Insert(hash, id);
    return id;
}

void SetTurfCell(TurfId turf, const CellContent& content) {
    const CellId id = InternMapCell(content);
    // With no id to be had, the turf keeps its old cell. A cell that is replaced stays in the
    // table until a collection.
    if (id != kNoId) world.map.turfCells[turf] = id;
}

void CollectMapCells(bool force) {
    MapCellTable& table = world.map.cells;
    // Unsigned, so it stays right when the tick counter wraps: 10 - 4294967290 gives 16.
    const uint32_t ticksSince = world.ticks - table.lastCollectionTick;
    // A forced scan is refused in the same tick as the last one, unless the table is full.
    const bool isUrgent = force && (ticksSince > 0 || table.cells.size() >= kMaxTableSize);
    if (isUrgent || (table.freeIds.empty() && ticksSince >= kTicksBetweenCollections)) FreeUnusedCells(table);
}

}  // namespace orvak::server
