#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "net/protocol/message_codec.h"
#include "world_format/values/ids.h"

// The map's cells go to a client as streams of ids, one for each cell in a fixed walk, in which a repeated id is
// shortened to a mark and a count. Both the walk and the coding are here, once, for the world that writes them and
// the client that reads them.

namespace orvak {

/// A rectangle of cells on one level of the map, its corner inclusive and its far edge not.
struct CellBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Contains(int cellX, int cellY) const {
        return cellX >= x && cellX < x + width && cellY >= y && cellY < y + height;
    }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    /// The part of it that lies on a map of that size.
    CellBox OnMap(int mapWidth, int mapHeight) const {
        const int left = std::max(x, 0);
        const int bottom = std::max(y, 0);
        const int right = std::min(x + width, mapWidth);
        const int top = std::min(y + height, mapHeight);
        return {left, bottom, std::max(right - left, 0), std::max(top - bottom, 0)};
    }
    friend bool operator==(const CellBox&, const CellBox&) = default;
};

/// The cells of `next` that `previous` does not hold, row by row from the bottom row, each row from the left. This is
/// the order of every per-cell stream of a window.
template <typename Visit>
void ForEachNewCell(const CellBox& next, const std::optional<CellBox>& previous, Visit&& visit) {
    for (int y = next.y; y < next.y + next.height; ++y) {
        const bool rowIsOld = previous && y >= previous->y && y < previous->y + previous->height;
        for (int x = next.x; x < next.x + next.width; ++x) {
            if (rowIsOld && previous->Contains(x, y)) {
                x = previous->x + previous->width - 1;
                continue;
            }
            visit(x, y);
        }
    }
}

inline size_t CountNewCells(const CellBox& next, const std::optional<CellBox>& previous) {
    if (next.IsEmpty()) return 0;
    size_t count = size_t(next.width) * size_t(next.height);
    if (previous && !previous->IsEmpty()) {
        const int left = std::max(next.x, previous->x);
        const int right = std::min(next.x + next.width, previous->x + previous->width);
        const int bottom = std::max(next.y, previous->y);
        const int top = std::min(next.y + next.height, previous->y + previous->height);
        if (right > left && top > bottom) count -= size_t(right - left) * size_t(top - bottom);
    }
    return count;
}

/// Stands for "the id before, again" in a stream of ids, and is followed by a byte: how many more cells repeat it.
constexpr uint32_t IdRunMark(const WireFormat& format) {
    return format.wideRecordIds ? 0xFFFFFFFF : 0xFFFE;
}

/// Writes a stream of ids. A value that repeats the one before becomes the mark and a count of the cells after the
/// first that it stands for; a repeat of one is sent as the value itself, which is shorter. The stream starts as if
/// `kNoId` had come before.
class IdRunWriter {
public:
    static constexpr uint32_t kLongestRun = 255;

    template <typename Wire>
    void Put(Wire& wire, uint32_t id) {
        if (id == last && repeats < kLongestRun) {
            ++repeats;
            return;
        }
        Finish(wire);
        WriteId(wire, id);
        last = id;
    }

    /// Writes the run that is still open. A stream must end with it.
    template <typename Wire>
    void Finish(Wire& wire) {
        if (repeats == 1) WriteId(wire, last);
        if (repeats > 1) {
            uint32_t mark = IdRunMark(wire.Format());
            auto more = static_cast<uint8_t>(repeats - 1);
            wire.RecordIdBits(mark);
            wire(more);
        }
        repeats = 0;
    }

private:
    template <typename Wire>
    static void WriteId(Wire& wire, uint32_t id) {
        wire.RecordIdBits(id);
    }

    uint32_t last = kNoId;
    uint32_t repeats = 0;  ///< The cells after the last written id that repeat it, not written yet.
};

/// A stream of ids kept as runs of one id, so that it costs what its bytes did rather than what its cells number.
class IdRunList {
public:
    IdRunList() = default;
    IdRunList(std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) push_back(id);
    }

    void push_back(uint32_t id) { Append(id, 1); }
    /// `count` more cells of `id`.
    void Append(uint32_t id, uint64_t count) {
        if (count == 0) return;
        if (!runs.empty() && runs.back().id == id) {
            runs.back().end += count;
        } else {
            runs.push_back({id, size() + count});
        }
    }
    /// How many cells the stream gives an id.
    uint64_t size() const { return runs.empty() ? 0 : runs.back().end; }
    /// The id of the cell at `ordinal`, which must be below `size()`.
    uint32_t At(uint64_t ordinal) const {
        auto run = std::ranges::upper_bound(runs, ordinal, std::less<>(), &Run::end);
        return run == runs.end() ? kNoId : run->id;
    }

    friend bool operator==(const IdRunList&, const IdRunList&) = default;

private:
    struct Run {
        uint32_t id = kNoId;
        uint64_t end = 0;  ///< One past its last cell.
        friend bool operator==(const Run&, const Run&) = default;
    };
    std::vector<Run> runs;
};

/// Reads a stream written by `IdRunWriter`, one cell at a time. A reader fails on an id that no table can hold.
class IdRunReader {
public:
    template <typename Wire>
    uint32_t Next(Wire& wire) {
        if (repeats > 0) {
            --repeats;
            return previous;
        }
        uint32_t id = 0;
        wire.RecordIdBits(id);
        if (id == IdRunMark(wire.Format())) {
            uint8_t more = 0;
            wire(more);
            repeats = more;
            return previous;
        }
        if (id > kMaxTableSize) wire.Fail();
        previous = id;
        return id;
    }

    /// The ids of the next `cells` cells, run by run, so that the work follows the bytes read.
    template <typename Wire>
    void Take(Wire& wire, uint64_t cells, IdRunList& ids) {
        while (cells > 0 && wire.Ok()) {
            if (repeats == 0) {
                const uint32_t id = Next(wire);
                ids.push_back(id);
                --cells;
                continue;
            }
            const uint64_t taken = std::min<uint64_t>(repeats, cells);
            ids.Append(previous, taken);
            repeats -= static_cast<uint32_t>(taken);
            cells -= taken;
        }
    }

    /// Whether `cells` more cells can come from what is left of the body, so that a count from outside can be
    /// refused before anything is made for it. Every three bytes stand for at most a mark run.
    template <typename Wire>
    bool CanReach(Wire& wire, size_t cells) const {
        constexpr size_t kCellsPerRun = IdRunWriter::kLongestRun + 1;
        constexpr size_t kShortestRun = 3;
        const size_t reach = repeats + (wire.Remaining() + kShortestRun - 1) / kShortestRun * kCellsPerRun;
        if (cells > reach) wire.Fail();
        return cells <= reach;
    }

private:
    uint32_t previous = kNoId;
    uint32_t repeats = 0;
};

/// `ids` as one stream, of which a reader expects `count`.
template <typename Wire>
void LayoutIdRuns(Wire& wire, std::vector<uint32_t>& ids, size_t count) {
    if constexpr (std::remove_reference_t<Wire>::kReads) {
        ids.clear();
        IdRunReader runs;
        if (!runs.CanReach(wire, count)) return;
        ids.reserve(count);
        for (size_t cell = 0; cell < count && wire.Ok(); ++cell) ids.push_back(runs.Next(wire));
    } else {
        IdRunWriter runs;
        for (uint32_t id : ids) runs.Put(wire, id);
        runs.Finish(wire);
    }
}

}  // namespace orvak
