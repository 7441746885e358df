// The world's messages about the map: its size and the icon size, the window of cells and the turfs, areas and
// appearance lists of its new cells, the changes of cells by index or by box, the visual contents of atoms and the
// screen objects.

#include <algorithm>

#include "api/zalk_client.h"
#include "client/messages/atom_reading.h"
#include "client/messages/cell_boxes.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "net/protocol/cell_runs.h"
#include "net/protocol/map_messages.h"

namespace orvak::client {

namespace {

using namespace to_client;

// The refresh bit for rows whose messages place window cells or change turfs, areas or marks.
constexpr uint8_t kMapBit = static_cast<uint8_t>(RefreshBit::kMap);

/// What a window message needs to know of the window before it reads.
CellWindowShape ShapeOf(const ClientWorld& world) {
    CellWindowShape shape{.width = world.Grid().Width(),
                          .height = world.Grid().Height(),
                          .mapWidth = world.mapWidth,
                          .mapHeight = world.mapHeight};
    if (world.windowPlaced) shape.previous = CellCorner{world.window.originX, world.window.originY, world.window.z};
    return shape;
}

/// The spatial index and the cell lists, after the window or its cells changed.
void RelinkCells(ClientWorld& world) {
    // Links made before the change may name cells that now stand for other tiles, so the index is
    // emptied before the rest is built again. Call this once the cells have their final contents.
    world.ClearSpatialIndex();
    world.RebuildCoveringEntries();
    world.RebuildCellLists(MovableKind::kMob);
    world.RebuildCellLists(MovableKind::kObj);
    world.displayChanged = true;
}

// Serves the three window messages. Fields reads itself against the old window's shape; the
// handler then moves the window, fills its new cells in order and leaves their positions in
// newCells, which HandleCellAreas and HandleCellLookLists need to place their ids.
template <typename Fields>
void HandleWindowCells(ZalkClientCore& client, const NetMsg& message) {
    ClientWorld& world = client.world;
    std::optional<Fields> cells = ReadMessage(client, message, Fields{.shape = ShapeOf(world)});
    if (!cells) return;
    const CellCorner corner = cells->corner;
    // Worked out before the lines below change what it compares. A first window counts as a change
    // of level, and so does going from z 2 to z 3.
    const bool levelChanged = !world.windowPlaced || corner.z != world.window.z;
    const std::optional<CellBox> old = cells->OldBox();

    world.MoveViewWindow(corner.x, corner.y, corner.z);
    world.windowPlaced = true;
    world.newCells.clear();
    size_t next = 0;
    ForEachNewCell(cells->NewBox(), old, [&](int x, int y) {
        // New cells beyond the turfs sent are not listed: with 5 new cells and 3 turfs, newCells
        // ends with 3 entries, and the next area message is read for 3 cells.
        if (next >= cells->turfs.size()) return;
        const uint32_t turf = cells->turfs[next++];
        // Listed before the lookup, so a cell that the world does not hold still keeps its place
        // and the ids of later messages stay in step.
        world.newCells.emplace_back(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        MapCell* cell = world.GetMapCell(static_cast<uint16_t>(x), static_cast<uint16_t>(y), corner.z);
        if (!cell) return;
        world.SetTurf(*cell, turf);
        if (levelChanged) cell->iconStartTime = 0;
    });
    // The side cells are merged before RelinkCells, whose lists would otherwise be built from a
    // window without them.
    world.MergeSideCellsIntoWindow();
    // Each flag lets one message that reads well use newCells. They are separate, so areas and
    // look lists can come in either order.
    world.areaPassArmed = world.listPassArmed = true;
    RelinkCells(world);
    world.RunImageSync();
}

void HandleCellAreas(ZalkClientCore& client, const NetMsg& message) {
    ClientWorld& world = client.world;
    // With no window waiting for its areas, the reader is told of 0 cells. Area appearances in the
    // message still apply.
    const size_t count = world.areaPassArmed ? world.newCells.size() : 0;
    std::optional<CellAreas> areas = ReadMessage(client, message, CellAreas{.cellCount = count});
    if (!areas) return;
    world.areaPassArmed = false;
    // Ids and cells match by position: when newCells starts with (5, 7) and ids with 12, the cell
    // at (5, 7) on the window's level gets area 12.
    for (size_t index = 0; index < areas->ids.size() && index < world.newCells.size(); ++index) {
        const auto [x, y] = world.newCells[index];
        if (MapCell* cell = world.GetMapCell(x, y, world.window.z)) cell->area = areas->ids[index];
    }
    if (areas->areas) {
        for (const IdAndAppearance& area : *areas->areas) world.SetAreaAppearance(area.id, area.appearance);
    }
    world.RunImageSync();
    world.displayChanged = true;
}

void HandleCellLookLists(ZalkClientCore& client, const NetMsg& message) {
    ClientWorld& world = client.world;
    const size_t count = world.listPassArmed ? world.newCells.size() : 0;
    std::optional<CellLookLists> lists = ReadMessage(client, message, CellLookLists{.cellCount = count});
    if (!lists) return;
    world.listPassArmed = false;
    for (size_t index = 0; index < lists->ids.size() && index < world.newCells.size(); ++index) {
        const auto [x, y] = world.newCells[index];
        MapCell* cell = world.GetMapCell(x, y, world.window.z);
        if (!cell) continue;
        cell->appearanceList = lists->ids[index];
        // kNoClientId is stored in the cell, but no list is made for it.
        if (lists->ids[index] != kNoClientId) world.GetOrCreateAppearanceList(lists->ids[index]);
    }
    world.displayChanged = true;
}

/// Far more than any view needs, which a world compiles to at most 255 tiles a side: a larger window would only
/// exhaust the client's memory, and one taller than this could not be laid out.
constexpr size_t kMaxWindowSide = 4096;
constexpr size_t kMaxWindowCells = size_t{1} << 20;

bool IsBlockTooBig(size_t width, size_t height) {
    // The side test comes first, so the product is taken only of sides up to 4096 and cannot
    // overflow. The limits themselves are allowed: 4096 by 256 just fits, and 4096 by 257 is
    // refused for its 1,052,672 cells.
    return std::max(width, height) > kMaxWindowSide || width * height > kMaxWindowCells;
}

/// The window that the client keeps, or the pane that each frame fills: the view with its margins.
bool IsWindowTooBig(const to_client::MapGeometry& geometry) {
    // The border comes as left, bottom, right, top: a view 15 wide with 2 and 3 at its sides is
    // tested as 20. The sums are made in size_t, so a narrower type cannot wrap them to a small
    // size.
    const auto [left, bottom, right, top] = geometry.border;
    return IsBlockTooBig(geometry.buffer.width, geometry.buffer.height) ||
           IsBlockTooBig(size_t{geometry.view.width} + left + right, size_t{geometry.view.height} + bottom + top);
}

void HandleMapGeometry(ZalkClientCore& client, const NetMsg& message) {
    std::optional<to_client::MapGeometry> geometry = ReadMessage<to_client::MapGeometry>(client, message);
    if (!geometry || IsWindowTooBig(*geometry)) return;
    ClientWorld& world = client.world;
    // The map's size goes in first because the view sizes below are cut to world.mapWidth and
    // world.mapHeight.
    world.SetMapSize(geometry->map.width, geometry->map.height);
    if (geometry->buffer.width != world.Grid().Width() || geometry->buffer.height != world.Grid().Height()) {
        world.ResizeWindowStorage(geometry->buffer.width, geometry->buffer.height, true);
        RelinkCells(world);
    }
    ViewState& view = world.view;
    // No view is kept larger than the map: a view 15 wide on a map 10 wide becomes 10. The margins
    // are copied uncut.
    view.paddedWidth = std::min(geometry->padded.width, world.mapWidth);
    view.paddedHeight = std::min(geometry->padded.height, world.mapHeight);
    view.viewWidth = std::min(geometry->view.width, world.mapWidth);
    view.viewHeight = std::min(geometry->view.height, world.mapHeight);
    std::ranges::copy(geometry->border, view.margins);
    world.viewChanged = true;
    // The map of the new view has yet to come.
    world.mapReady = false;
}

void HandleIconSize(ZalkClientCore& client, const NetMsg& message) {
    std::optional<IconSize> size = ReadMessage<IconSize>(client, message);
    if (!size) return;
    ClientWorld& world = client.world;
    TileGeometry& geometry = world.geometry;
    // A side sent as 0 means 32, each for itself: 0 by 48 gives icons of 32 by 48.
    geometry.iconWidth = size->width == 0 ? 32 : size->width;
    geometry.iconHeight = size->height == 0 ? 32 : size->height;
    geometry.format = size->mapFormat;
    // The flag is masked off so that a format with it set still compares equal to its plain shape.
    // geometry.format keeps it.
    const uint16_t shape = size->mapFormat & ~TileGeometry::kNotNativeSize;
    const bool sideways = shape == TileGeometry::kIsometric || shape == TileGeometry::kSide;
    // For icons 32 wide and 64 high, a sideways map gets a tile height and a step of 32, both from
    // the width; other maps get 64 for both, the step being the larger side.
    geometry.tileHeight = sideways ? geometry.iconWidth : geometry.iconHeight;
    geometry.defaultStepSize = sideways ? geometry.iconWidth : std::max(geometry.iconWidth, geometry.iconHeight);
    world.Appearances().iconWidth = geometry.iconWidth;
    world.Appearances().tileHeight = geometry.tileHeight;
    client.owner.SetIconSize_CIO(geometry.iconWidth, geometry.iconHeight, static_cast<uint8_t>(shape));
}

/// Cells are changed by box only within the map: a box that leaves it, or that holds more cells than the map, is
/// refused whole.
bool SpanOnMap(const ClientWorld& world, const CellSpan& span) {
    // A span that is no box is its own last cell. Coordinates count from 0, so a map 100 wide
    // takes x up to 99, and a mapWidth of 0 refuses every span.
    const CellCorner last = span.isBox ? span.last : span.first;
    return world.mapWidth != 0 && last.x < world.mapWidth && last.y < world.mapHeight && span.CellCount() != 0;
}

CellBlock BoxOf(const CellSpan& span) {
    const CellCorner last = span.isBox ? span.last : span.first;
    return {span.first.x, span.first.y, span.first.z, last.x, last.y, last.z};
}

/// Hands the changes of a message's boxes to the cells; `addBoxes` adds them, false when it had to stop.
template <typename AddBoxes>
void MergeBoxChanges(ZalkClientCore& client, const NetMsg& message, AddBoxes&& addBoxes) {
    ClientWorld& world = client.world;
    CellBoxChanges boxes(world.window, world.Side());
    // The changes are gathered first and merged after, so when adding stops halfway none of this
    // message's changes reach the cells.
    if (!addBoxes(boxes)) {
        return InternalBugPrinter("Message %hu names more cells than the client holds\n", message.type.number);
    }
    world.MergeCellChanges(boxes.Changes());
    world.RunImageSync();
    world.displayChanged = true;
}

template <typename Fields, CellChange::Kind kKind>
void HandleSpanCells(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Fields> spans = ReadMessage<Fields>(client, message);
    if (!spans) return;
    ClientWorld& world = client.world;
    // All spans are tested before one is added, so one bad span refuses the whole message.
    if (!std::ranges::all_of(spans->spans, [&](const CellSpan& span) { return SpanOnMap(world, span); })) {
        return InternalBugPrinter("Message %hu names cells off the map\n", message.type.number);
    }
    MergeBoxChanges(client, message, [&](CellBoxChanges& boxes) {
        uint64_t first = 0;  // The first id of the box in the message's stream.
        for (const CellSpan& span : spans->spans) {
            // The ids of all boxes form one stream, and cell is a number within the current box.
            // After a box of 3 cells first is 3, so cell 1 of the second box takes the id at 4. A
            // cell past the stream's end gets kNoClientId.
            const auto idOf = [&](uint64_t cell) {
                return first + cell < spans->ids.size() ? spans->ids.At(first + cell) : kNoClientId;
            };
            if (!boxes.Add(BoxOf(span), kKind, idOf)) return false;
            // Moves on by the whole box, however many cells Add asked for, or the next box would
            // read ids that belong to this one.
            first += span.CellCount();
        }
        return true;
    });
}

void HandleCellMarks(ZalkClientCore& client, const NetMsg& message) {
    std::optional<CellMarks> marks = ReadMessage<CellMarks>(client, message);
    if (!marks) return;
    ClientWorld& world = client.world;
    for (const CellMarks::Group& group : marks->groups) {
        if (!std::ranges::all_of(group.spans, [&](const CellSpan& span) { return SpanOnMap(world, span); })) {
            return InternalBugPrinter("Message %hu names cells off the map\n", message.type.number);
        }
    }
    MergeBoxChanges(client, message, [&](CellBoxChanges& boxes) {
        for (const CellMarks::Group& group : marks->groups) {
            // A mode other than kMark clears. Each cell passes the same value 1, and the kind
            // alone decides whether it is set or cleared.
            const CellChange::Kind kind =
                group.mode == CellMarks::kMark ? CellChange::kSetFlags : CellChange::kClearFlags;
            for (const CellSpan& span : group.spans) {
                if (!boxes.Add(BoxOf(span), kind, [](uint64_t) { return uint32_t{1}; })) return false;
            }
        }
        return true;
    });
}

void HandleChangedCells(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ChangedCells> changed = ReadMessage<ChangedCells>(client, message);
    if (!changed) return;
    ClientWorld& world = client.world;
    // The place in cells is also the place in turfs and areas, either of which may be shorter:
    // with 3 cells, 3 turfs and no areas, the cells change turf and keep their area.
    for (size_t index = 0; index < changed->cells.size(); ++index) {
        MapCell* cell = world.CellAtMapIndex(changed->cells[index], true);
        if (!cell) continue;
        if (index < changed->turfs.size()) {
            world.ApplyCellChange(*cell, {0, 0, 0, CellChange::kTurf, changed->turfs[index]});
        }
        if (index < changed->areas.size()) cell->area = changed->areas[index];
    }
    if (changed->areaLooks) {
        for (const IdAndAppearance& area : *changed->areaLooks) world.SetAreaAppearance(area.id, area.appearance);
    }
    world.RunImageSync();
    world.displayChanged = true;
}

void HandleScreenObjects(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ScreenObjects> screen = ReadMessage<ScreenObjects>(client, message);
    if (!screen) return;
    std::vector<Cid>& list = client.world.lists.screen;
    // Edits apply in order, and a position counts in the list as the edits before it left it.
    for (ScreenEdit& edit : screen->edits) {
        switch (edit.op) {
            case ScreenEdit::kRemove: {
                // Both ends are held within the list: of 5 objects, position 3 with count 4
                // removes the last 2, and position 9 removes none.
                const size_t first = std::min<size_t>(edit.position, list.size());
                const size_t last = std::min<size_t>(first + edit.count, list.size());
                list.erase(list.begin() + static_cast<ptrdiff_t>(first), list.begin() + static_cast<ptrdiff_t>(last));
                break;
            }
            case ScreenEdit::kAdd: {
                const Cid shown = ReadShownValue(client, edit.object);
                const bool kept =
                    shown.kind == CidKind::kObj || shown.kind == CidKind::kMob || shown.kind == CidKind::kArea;
                // A value of another kind still takes a place as a null entry, so that later
                // positions point where the world means them to.
                list.push_back(kept ? shown : Cid::Null());
                break;
            }
            case ScreenEdit::kTouch: ReadShownValue(client, edit.object); break;
        }
    }
    client.world.viewChanged = true;
    client.world.displayChanged = true;
}

void HandleVisualContents(ZalkClientCore& client, const NetMsg& message) {
    std::optional<VisualContents> contents = ReadMessage<VisualContents>(client, message);
    if (!contents) return;
    ClientWorld& world = client.world;
    for (VisualContentsEntry& entry : contents->entries) {
        std::vector<ServerRef> list;
        list.reserve(entry.contents.size());
        for (const TaggedValue& value : entry.contents) list.push_back({static_cast<uint8_t>(value.tag), value.datum});
        switch (entry.holder) {
            case VisualHolder::kTurf: {
                world.ReferenceAppearance(entry.appearance);
                MapCell* cell = world.GetMapCell(entry.cell.x, entry.cell.y, entry.cell.z);
                if (!cell) break;
                // An entry with neither appearance nor contents clears kFromWindow and leaves the
                // turf as it was, but still hands over the empty list. With contents alone, the
                // turf is set to kNoClientId.
                const bool holds = entry.appearance != kNoClientId || !list.empty();
                if (holds) world.SetTurf(*cell, entry.appearance);
                cell->cellFlags.Set(CellFlag::kFromWindow, holds);
                world.ReplaceVisContents(cell->visContents, std::move(list));
                break;
            }
            case VisualHolder::kObj:
            case VisualHolder::kMob: {
                const MovableKind kind = entry.holder == VisualHolder::kObj ? MovableKind::kObj : MovableKind::kMob;
                if (ClientMovable* movable = world.TouchMovable(kind, entry.id, 0, true)) {
                    world.ReplaceVisContents(movable->visContents, std::move(list));
                }
                break;
            }
            case VisualHolder::kImage:
                // A missing image is made with no look and no place, to wait for them.
                if (ClientImage* image = world.GetImage(entry.id)
                                             ? world.GetImage(entry.id)
                                             : world.ShowImage(entry.id, kNoClientId, Cid::Null(), true)) {
                    world.SetImageContents(*image, std::move(list));
                }
                break;
            default: break;
        }
    }
    world.RunImageSync();
    world.displayChanged = true;
}

constexpr MessageHandler kRows[] = {
    {MessageType::kMapWindow, HandleWindowCells<MapWindow>, kMapBit},
    {MessageType::kMapWindowMoved, HandleWindowCells<MapWindowMoved>, kMapBit},
    {MessageType::kMapLevel, HandleWindowCells<MapLevel>, kMapBit},
    {MessageType::kCellAreas, HandleCellAreas, kMapBit},
    {MessageType::kCellLookLists, HandleCellLookLists},
    {MessageType::kMapGeometry, HandleMapGeometry},
    {MessageType::kIconSize, HandleIconSize},
    {MessageType::kMapUpdate, HandleCellMarks, kMapBit},
    {MessageType::kSpanTurfs, HandleSpanCells<SpanTurfs, CellChange::kTurf>, kMapBit},
    {MessageType::kSpanAreas, HandleSpanCells<SpanAreas, CellChange::kArea>, kMapBit},
    {MessageType::kChangedCells, HandleChangedCells, kMapBit},
    {MessageType::kScreenObjects, HandleScreenObjects},
    {MessageType::kVisualContents, HandleVisualContents},
};

}  // namespace

// A const at namespace scope is private to its file unless it is declared extern, and other files
// need to link to this family.
extern const MessageFamily kCellMessages = kRows;

}  // namespace orvak::client
