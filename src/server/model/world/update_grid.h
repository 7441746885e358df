#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/model/memory/id_set.h"
#include "server/model/world/tile_metrics.h"
#include "server/model/world/turf_map.h"

namespace orvak::server {

/// Ids of one kind that have changed since they were last taken. Adding one takes constant time.
class ChangedIds {
public:
    void Add(uint32_t id);
    bool Contains(uint32_t id) const { return id < isListed.size() && isListed[id]; }
    bool IsEmpty() const { return ids.empty(); }

    /// In no order.
    const std::vector<uint32_t>& Ids() const { return ids; }

    void Clear();

private:
    std::vector<uint32_t> ids;
    std::vector<bool> isListed;
};

/// Square chunks of pixels over each level of the map. A chunk lists the atoms that draw into it from afar, which a
/// look at the turfs in a player's view would miss. Changes collect in the moved sets and reach the chunks once a tick.
class UpdateGrid {
public:
    /// Makes every chunk anew and empty.
    void LayOut(const MapExtent& extent, const TileMetrics& tile);

    void Mark(Value atom, const QXRect& rect, int level);
    void Unmark(Value atom, const QXRect& rect, int level);

    /// Drops the entries that `Unmark` left behind. Once a tick.
    void CompactDirtyChunks();

    /// The chunks that the rectangle touches and that have ever listed an atom, row by row.
    std::vector<const AtomSets*> ChunksIn(const QXRect& rect, int level) const;

    int ChunkSide() const { return 1 << shift; }
    int ChunksAcross() const { return across; }
    int ChunksUp() const { return up; }

    ChangedIds movedTurfs;
    ChangedIds movedObjs;
    ChangedIds movedMobs;

private:
    /// Calls `visit(index)` for each chunk that the rectangle touches.
    template <typename Visit>
    void ForEachChunk(const QXRect& rect, int level, Visit visit) const;

    std::unordered_map<uint64_t, AtomSets> chunks;  ///< Only those that have listed an atom.
    std::vector<AtomSets*> dirtyChunks;
    int shift = 0;
    int across = 0;
    int up = 0;
    int levels = 0;
    int verticalOffset = 0;
};

}  // namespace orvak::server
