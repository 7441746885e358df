#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/protocol/cell_runs.h"
#include "net/protocol/map_tick_records.h"

// The window of cells: the turfs, areas and appearance lists of the cells that are new to a client, the cells that
// it holds marked, and the cells of the window that changed.

namespace orvak::to_client {

/// Where a window of cells stands.
struct CellCorner {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;
    friend bool operator==(CellCorner, CellCorner) = default;
};

/// What a reader of a window message knows before it reads: the size of its window, that of the map, and where the
/// window stood before (nothing when it stood nowhere).
struct CellWindowShape {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t mapWidth = 0;
    uint16_t mapHeight = 0;
    std::optional<CellCorner> previous;

    CellBox BoxAt(CellCorner corner) const {
        return CellBox{corner.x, corner.y, width, height}.OnMap(mapWidth, mapHeight);
    }
};

/// Messages 18, 20 and 97: the window moves to `corner`, and the turf appearance of every cell that is new to it
/// follows in the cell walk, as one stream of ids. 18 sends the whole window; 97 also, to another level.
template <MessageType kMessageType>
struct WindowCells {
    static constexpr MessageType kType = kMessageType;
    static constexpr bool kWhole = kMessageType != MessageType::kMapWindowMoved;

    CellWindowShape shape;  ///< Not sent: what a reader needs.

    CellCorner corner;
    std::vector<uint32_t> turfs;

    /// The cells whose turfs follow, on the map.
    CellBox NewBox() const { return shape.BoxAt(corner); }
    std::optional<CellBox> OldBox() const {
        if (kWhole || !shape.previous || shape.previous->z != corner.z) return std::nullopt;
        return shape.BoxAt(*shape.previous);
    }

    void Layout(auto& wire) {
        wire(corner.x, corner.y, corner.z);
        LayoutIdRuns(wire, turfs, CountNewCells(NewBox(), OldBox()));
    }
};

using MapWindow = WindowCells<MessageType::kMapWindow>;
using MapWindowMoved = WindowCells<MessageType::kMapWindowMoved>;
using MapLevel = WindowCells<MessageType::kMapLevel>;

/// Messages 32 and 102: one id for each new cell of the last window message, in the cell walk.
template <MessageType kMessageType>
struct NewCellIds {
    static constexpr MessageType kType = kMessageType;

    size_t cellCount = 0;  ///< Not sent: the new cells of the window message before, 0 when they have been read.

    std::vector<uint32_t> ids;
    /// Message 32: the areas whose appearance is new to the client.
    std::optional<std::vector<IdAndAppearance>> areas;

    void Layout(auto& wire) {
        LayoutIdRuns(wire, ids, cellCount);
        if (kMessageType == MessageType::kCellAreas && wire.HasMore(areas.has_value())) {
            if (!areas) areas.emplace();
            wire.template Counted<uint16_t>(*areas);
        }
    }
};

/// The area of each new cell.
using CellAreas = NewCellIds<MessageType::kCellAreas>;
/// The appearance list of each new cell.
using CellLookLists = NewCellIds<MessageType::kCellLookLists>;

/// A cell, or with `isBox` a box of cells from the first corner to the second, both inclusive.
struct CellSpan {
    bool isBox = false;
    CellCorner first;
    CellCorner last;

    void Layout(auto& wire) {
        wire(isBox, first.x, first.y, first.z);
        if (isBox) wire(last.x, last.y, last.z);
    }
    /// 0 for a box whose corners are the wrong way round.
    size_t CellCount() const {
        if (!isBox) return 1;
        if (last.x < first.x || last.y < first.y || last.z < first.z) return 0;
        return size_t(last.x - first.x + 1) * size_t(last.y - first.y + 1) * size_t(last.z - first.z + 1);
    }
};

/// Message 201: cells of the map that gain (`kMark`) or lose (`kClear`) the client's mark of being held.
struct CellMarks {
    static constexpr MessageType kType = MessageType::kMapUpdate;
    enum Mode : uint8_t { kClear = 0, kMark = 1 };

    struct Group {
        Mode mode = kClear;
        std::vector<CellSpan> spans;
        void Layout(auto& wire) {
            wire(mode);
            wire.template Counted<uint16_t>(spans);
        }
    };

    std::vector<Group> groups;
    void Layout(auto& wire) { wire.UntilEnd(groups); }
};

/// Messages 202 and 203: the turf appearance or the area of the cells of boxes, in one stream of ids to the end of
/// the body; the cells of a box go by level, then row, then column.
template <MessageType kMessageType>
struct SpanCells {
    static constexpr MessageType kType = kMessageType;

    std::vector<CellSpan> spans;
    IdRunList ids;  ///< For the cells of all spans, in their order.

    void Layout(auto& wire) {
        if constexpr (std::remove_reference_t<decltype(wire)>::kReads) {
            IdRunReader runs;
            while (wire.HasMore() && wire.Ok()) {
                CellSpan& span = spans.emplace_back();
                span.Layout(wire);
                const size_t cells = span.CellCount();
                if (cells == 0 || !runs.CanReach(wire, cells)) return wire.Fail();
                runs.Take(wire, cells, ids);
            }
        } else {
            // Plain ids, so that every entry reads alone.
            uint64_t next = 0;
            for (CellSpan& span : spans) {
                span.Layout(wire);
                for (size_t cell = 0; cell < span.CellCount() && next < ids.size(); ++cell) {
                    uint32_t id = ids.At(next++);
                    wire.RecordIdBits(id);
                }
            }
        }
    }
};

using SpanTurfs = SpanCells<MessageType::kSpanTurfs>;
using SpanAreas = SpanCells<MessageType::kSpanAreas>;

/// Message 241: cells of the window whose turf or area changed, by their index on the map, then their turf
/// appearances and their areas as two streams of ids.
struct ChangedCells {
    static constexpr MessageType kType = MessageType::kChangedCells;

    std::vector<uint32_t> cells;
    std::vector<uint32_t> turfs;
    std::vector<uint32_t> areas;
    std::optional<std::vector<IdAndAppearance>> areaLooks;

    void Layout(auto& wire) {
        wire.template Counted<uint16_t>(cells);
        LayoutIdRuns(wire, turfs, cells.size());
        LayoutIdRuns(wire, areas, cells.size());
        if (wire.HasMore(areaLooks.has_value())) {
            if (!areaLooks) areaLooks.emplace();
            wire.template Counted<uint16_t>(*areaLooks);
        }
    }
};

}  // namespace orvak::to_client
