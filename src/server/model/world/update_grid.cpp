/*
 * Keeps, for each square chunk of a level, the atoms whose rectangles reach into it. `LayOut` must
 * fix the dimensions first, since until then there are no levels and every rectangle is ignored.
 * `Mark`, `Unmark` and `ChunksIn` all find their chunks through `ForEachChunk`, while removals
 * stay pending until `CompactDirtyChunks`.
 */
#include "server/model/world/update_grid.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace orvak::server {
namespace {

/// A chunk is 32 icons wide or a little more, within limits.
int ChunkShift(int iconWidth) {
    // The icon width is rounded up to a power of two: 32 gives shift 10 and chunks of 1024 pixels,
    // 33 gives shift 11 and 2048.
    constexpr int kTilesShift = 5;
    constexpr int kLargestShift = 13;
    return std::min(static_cast<int>(std::bit_width(static_cast<uint32_t>(iconWidth - 1))) + kTilesShift,
                    kLargestShift);
}

int ChunksFor(int64_t pixels, int shift) {
    return static_cast<int>((pixels + (int64_t{1} << shift) - 1) >> shift);
}

}  // namespace

void ChangedIds::Add(uint32_t id) {
    if (Contains(id)) return;
    if (id >= isListed.size()) isListed.resize(std::max<size_t>(id + 1, isListed.size() * 2));
    isListed[id] = true;
    ids.push_back(id);
}

void ChangedIds::Clear() {
    // Resets only the listed flags, so the cost follows the number of changes and not the highest
    // id.
    for (const uint32_t id : ids) isListed[id] = false;
    ids.clear();
}

void UpdateGrid::LayOut(const MapExtent& extent, const TileMetrics& tile) {
    int64_t width = int64_t{extent.MaxX()} * tile.iconWidth;
    int64_t height = int64_t{extent.MaxY()} * tile.iconHeight;
    verticalOffset = 0;
    if (tile.projection == MapProjection::kIsometric) {
        const int64_t longerSide = std::max(extent.MaxX(), extent.MaxY());
        // Projected y falls by a quarter pixel per ground pixel along x, so the far right of the
        // map lies this much below zero. Adding it keeps rows from going negative.
        verticalOffset = static_cast<int>(width / 4);
        width = longerSide * tile.iconWidth;
        height = longerSide * (tile.iconWidth / 2) + verticalOffset;
    }
    shift = ChunkShift(tile.iconWidth);
    across = ChunksFor(width, shift);
    up = ChunksFor(height, shift);
    levels = extent.MaxZ();
    chunks.clear();
    // These point into `chunks`, so they must go with them.
    dirtyChunks.clear();
}

template <typename Visit>
void UpdateGrid::ForEachChunk(const QXRect& rect, int level, Visit visit) const {
    if (level < 0 || level >= levels) return;
    const auto chunkAt = [this](int64_t pixel) { return std::max<int64_t>(pixel >> shift, 0); };
    // The far edges are exclusive: with shift 10, x2 of 1024 ends in column 0 and 1025 in column
    // 1.
    const int64_t lastColumn = std::min<int64_t>(chunkAt(int64_t{rect.x2} - 1), across - 1);
    const int64_t lastRow = std::min<int64_t>(chunkAt(int64_t{rect.y2} + verticalOffset - 1), up - 1);
    for (int64_t row = chunkAt(int64_t{rect.y1} + verticalOffset); row <= lastRow; ++row) {
        for (int64_t column = chunkAt(rect.x1); column <= lastColumn; ++column) {
            visit(static_cast<uint64_t>((int64_t{level} * up + row) * across + column));
        }
    }
}

void UpdateGrid::Mark(Value atom, const QXRect& rect, int level) {
    ForEachChunk(rect, level, [&](uint64_t index) { chunks[index].Of(atom.tag).Add(atom.datum); });
}

// Takes the same rectangle and level as the matching `Mark`, or entries stay behind in other
// chunks.
void UpdateGrid::Unmark(Value atom, const QXRect& rect, int level) {
    ForEachChunk(rect, level, [&](uint64_t index) {
        AtomSets& chunk = chunks[index];
        // Clearing the flag while queueing keeps a chunk from being queued again by its next
        // removal. The pointer survives later insertions, as map nodes do not move.
        if (chunk.Of(atom.tag).MarkGone(atom.datum) && std::exchange(chunk.isCompacted, false)) {
            dirtyChunks.push_back(&chunk);
        }
    });
}

void UpdateGrid::CompactDirtyChunks() {
    for (AtomSets* chunk : dirtyChunks) chunk->Compact();
    dirtyChunks.clear();
}

std::vector<const AtomSets*> UpdateGrid::ChunksIn(const QXRect& rect, int level) const {
    std::vector<const AtomSets*> found;
    ForEachChunk(rect, level, [&](uint64_t index) {
        // A lookup by `find` makes no chunk for a place that never listed an atom.
        if (const auto chunk = chunks.find(index); chunk != chunks.end()) found.push_back(&chunk->second);
    });
    return found;
}

}  // namespace orvak::server
