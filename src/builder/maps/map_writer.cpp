/*
 * Turns the host's map into the text of a map file in two passes that share one `MapWriter`.
 * `ReadHostMap` must run first: it gives equal cell contents one id, stores the ids as a grid and
 * measures the part of the map that holds anything. `Write` then turns the ids into keys, writes
 * one definition for each key and spells the levels in them. The text gathers in a member that
 * `Write` moves out at the end, so a writer serves for one map.
 */
#include "builder/maps/map_writer.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "builder/maps/value_text.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/format.h"

namespace orvak::builder {
namespace {

/// The part of the map that holds anything. A block always reaches up to the top row.
struct Bounds {
    // The limits start inside out, so that the first `Include` sets them all. `right` stays at -1
    // until then, which is what `IsEmpty` looks for.
    int left = UINT16_MAX;
    int right = -1;
    int bottom = UINT16_MAX;
    int lowestLevel = UINT16_MAX;
    int highestLevel = -1;

    bool IsEmpty() const { return right < 0; }

    void Include(int x, int y, int z) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        lowestLevel = std::min(lowestLevel, z);
        highestLevel = std::max(highestLevel, z);
    }
};

class MapWriter {
public:
    MapWriter(const Generation& compile, ZalkBuilder& host) : compile(compile), host(host) {}

    /// False when the keys run out.
    bool ReadHostMap();
    /// Nothing when the symbols cannot all be given a key.
    std::optional<std::string> Write(std::span<const MapSymbol> earlier);

private:
    bool WriteSymbols(std::span<const MapSymbol> earlier);
    void WriteSymbol(const std::string& key, const CellContents& contents);
    void WriteExtents(int firstLevel, int depth);
    void WriteLevel(int z);

    // x runs fastest, then y, then z. On a map 10 wide and 5 high, (2,1,1) is at (1 * 5 + 1) * 10
    // + 2 = 62.
    size_t IndexOf(int x, int y, int z) const { return (static_cast<size_t>(z) * size.y + y) * size.x + x; }

    const Generation& compile;
    ZalkBuilder& host;
    // Read from `host`, which must therefore stay declared above it.
    const MapSize size = host.GetMapSize();
    DistinctCells distinct;
    // Sixteen bits are enough because `ReadHostMap` gives up at the first id that reaches
    // `kMaxMapSymbols`.
    std::vector<uint16_t> cells;    ///< Ids in `distinct`.
    std::vector<std::string> keys;  ///< By the same ids.
    Bounds bounds;
    std::string text;
};

bool MapWriter::ReadHostMap() {
    cells.resize(size.CellCount());
    for (int z = 0; z < size.z; ++z) {
        // Rows go from the top down, the order in which `WriteLevel` spells them.
        for (int y = size.y - 1; y >= 0; --y) {
            for (int x = 0; x < size.x; ++x) {
                const MapCellPops pops = host.GetMapCell(x, y, z);
                CellContents contents{pops.turf, pops.area, {pops.objects.begin(), pops.objects.end()}};
                // This has to come before the move below empties `contents`. An empty cell does
                // not widen the bounds, but it is still given an id, since it needs a key when it
                // lies among filled ones.
                if (!contents.IsEmpty()) bounds.Include(x, y, z);
                const uint32_t id = distinct.Add(std::move(contents));
                if (id >= kMaxMapSymbols) return false;
                cells[IndexOf(x, y, z)] = static_cast<uint16_t>(id);
            }
        }
    }
    return true;
}

std::optional<std::string> MapWriter::Write(std::span<const MapSymbol> earlier) {
    if (!WriteSymbols(earlier)) {
        InternalBugPrinter("Failed to generate map symbols.\n");
        return std::nullopt;
    }
    // With nothing on the map there are no bounds to spell, so one block of extents stands for all
    // its levels.
    if (bounds.IsEmpty()) {
        WriteExtents(0, size.z);
        return std::move(text);
    }
    // Empty levels below and above the filled ones are written as extents alone, which keeps the
    // map's depth. With five levels and contents at z 2 and 3, the first block covers levels 1 to
    // 2, two grids follow for levels 3 and 4, and the last block covers level 5. An empty level
    // between filled ones is spelled in full.
    if (bounds.lowestLevel > 0) WriteExtents(0, bounds.lowestLevel);
    for (int z = bounds.lowestLevel; z <= bounds.highestLevel; ++z) WriteLevel(z);
    if (bounds.highestLevel + 1 < size.z) WriteExtents(bounds.highestLevel + 1, size.z);
    return std::move(text);
}

bool MapWriter::WriteSymbols(std::span<const MapSymbol> earlier) {
    const std::vector<uint32_t> slots = AssignMapSlots(distinct, earlier);
    // `std::ranges::max` below needs at least one element.
    if (slots.empty()) return true;
    // The highest slot decides the length, not the number of slots, because kept slots can leave
    // gaps. Slots 0 and 60 need keys of two letters, as one letter tells only 52 apart.
    const size_t keyLength = MapKeyLength(std::ranges::max(slots) + 1);
    if (keyLength > kMaxMapKeyLength) return false;
    for (const uint32_t slot : slots) keys.push_back(MapKeyOfSlot(slot, keyLength));

    std::vector<uint32_t> inSlotOrder(slots.size());
    std::iota(inSlotOrder.begin(), inSlotOrder.end(), 0);
    // Definitions are listed by slot, while `slots` and `keys` go by id. Slots {2, 0, 1} give the
    // order of ids 1, 2, 0.
    std::ranges::sort(inSlotOrder, {}, [&](uint32_t id) { return slots[id]; });
    for (const uint32_t id : inSlotOrder) WriteSymbol(keys[id], *distinct.Get(id));
    return true;
}

// The objects come first, then the turf, and the area last. A single entry stands bare, while none
// or several are put in parentheses: "()" or "(a,b)".
void MapWriter::WriteSymbol(const std::string& key, const CellContents& contents) {
    std::vector<MapPopId> entries = contents.objects;
    if (contents.turf != kNoId) entries.push_back(contents.turf);
    if (contents.area != kNoId) entries.push_back(contents.area);

    std::string list;
    for (size_t i = 0; i < entries.size(); ++i) list.append(i > 0 ? "," : "").append(MapPopText(compile, entries[i]));
    if (entries.size() != 1) list = "(" + list + ")";
    StrAppendFormat(text, "\"%s\" = %s\n", key.c_str(), list.c_str());
}

// `firstLevel` counts from zero, but `depth` is the last level counted from one, not a number of
// levels: 4 and 5 describe level 5 alone.
void MapWriter::WriteExtents(int firstLevel, int depth) {
    StrAppendFormat(text, "\n(1,1,%d, %d,%d,%d) = {\"\"}\n", firstLevel + 1, size.x, size.y, depth);
}

void MapWriter::WriteLevel(int z) {
    // The header names the block's lower left corner, counted from one, though the rows below it
    // start at the top. A left of 3 and a bottom of 0 at z 1 give (4,1,2).
    StrAppendFormat(text, "\n(%d,%d,%d) = {\"\n", bounds.left + 1, bounds.bottom + 1, z + 1);
    for (int y = size.y - 1; y >= bounds.bottom; --y) {
        // Keys stand side by side with nothing between them, which can be read only because
        // `WriteSymbols` makes them all one length.
        for (int x = bounds.left; x <= bounds.right; ++x) text += keys[cells[IndexOf(x, y, z)]];
        text += '\n';
    }
    text += "\"}\n";
}

}  // namespace

std::optional<std::string> WriteMapText(const Generation& compile, ZalkBuilder& host,
                                        std::span<const MapSymbol> earlier) {
    MapWriter writer(compile, host);
    if (writer.ReadHostMap()) return writer.Write(earlier);
    InternalBugPrinter("Maximum number of map symbols exceeded.\n");
    return std::nullopt;
}

}  // namespace orvak::builder
