// The window of cells that a client keeps, the turfs beyond it that draw into its view, and the order of an update.

#include "server/players/map/map_update.h"

#include <algorithm>

#include "server/model/map/vis_contents.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_table.h"
#include "server/players/map/animation_sending.h"
#include "server/players/output/map_output.h"
#include "server/players/view/client_view.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::server {
namespace {

using to_client::IdAndAppearance;

/// Area appearances that one message carries at most; the rest follow with the next.
constexpr size_t kMostAreasPerMessage = 500;

// Callers treat a null cell as having no appearance and no area, and pass `kNoId` on for both.
const MapCell* CellAt(TurfId turf) {
    return GetTurfCell(turf);
}

bool HasVisualContents(const TurfExtra* extra) {
    return extra && extra->visual && !extra->visual->visContents.empty();
}

/// A turf that the client is to draw from now on: what it shows inside itself and its animation go with the update.
void NoteNewTurf(ClientMapState& state, TurfId turf) {
    // Whatever is noted here is only queued: `LookForMovableChanges` takes the reference later in
    // the same update and visits the turf, and `SendPendingAnimations` runs near its end. The
    // cells must therefore be streamed before those steps.
    const TurfExtra* extra = GetTurfExtra(turf);
    if (!extra) return;
    if (HasVisualContents(extra)) AddPendingReference(state, {ValueTag::kTurf, turf});
    if (extra->animation) AddPendingAnimation(state, MakeTurfValue(turf));
}

/// Notes what the client is about to be told of an area.
void RefreshArea(ClientMapState& state, AreaId id) {
    // Cells without an area reach this with `kNoId`, since the callers pass the id of a cell on
    // unchecked. No record is made for them.
    if (id == kNoId) return;
    const Area* area = GetArea(id);
    const AppearanceId appearance = area ? area->appearance : kNoId;
    bool isNew = false;
    AreaRecord& record = state.areas.FindOrAdd(id, isNew);
    // This raises the mark and otherwise leaves it alone; `TakeAreaChanges` lowers it once it has
    // written the record. A change that waits for a full message thus survives later calls that
    // find the appearance equal.
    if (isNew || record.appearance != appearance) record.isChanged = true;
    record.isSeen = true;
    if (isNew && area && area->animation) AddPendingAnimation(state, MakeRefValue(id, ValueTag::kArea));
    record.appearance = appearance;
}

/// The areas whose appearance the client must hear of, at most `kMostAreasPerMessage`.
std::vector<IdAndAppearance> TakeAreaChanges(ServerClient& client) {
    ClientMapState& state = client.map;
    // The flag only makes a caller ask for the areas. What is written depends on the marks of the
    // records, so it can be lowered even when nothing is.
    state.mustResendAreas = false;
    size_t unseen = 0;
    state.areas.RemoveIf([&](const AreaRecord& record) {
        // A deleted area goes at once. The order of the test matters: `unseen` counts live records
        // that are not marked seen, so deleted ones use up none of the 500 removals.
        return GetArea(record.id) == nullptr || (!record.isSeen && unseen++ < kMostAreasPerMessage);
    });
    std::vector<IdAndAppearance> changes;
    for (AreaRecord& record : state.areas.records) {
        if (!record.isChanged) continue;
        // The record met here keeps its mark, and so do those after it. With 620 changed areas the
        // first call returns 500 and leaves 120 marked, which `HasAreaChanges` reports to a later
        // step.
        if (changes.size() == kMostAreasPerMessage) break;
        MakeAppearanceKnown(client, record.appearance);
        changes.push_back({record.id, record.appearance});
        record.isChanged = false;
    }
    return changes;
}

bool HasAreaChanges(const ClientMapState& state) {
    return std::ranges::any_of(state.areas.records, [](const AreaRecord& record) { return record.isChanged; });
}

/// Streams of the turf appearances and areas of cells, making each new appearance known and noting each new area.
struct CellStreams {
    // Both lists hold one entry per added cell, in the order of the `Add` calls, so entry i of
    // each belongs to the i-th cell. A cell without an area still adds `kNoId` to keep them in
    // step.
    std::vector<uint32_t> turfs;
    std::vector<uint32_t> areas;

    void Add(ServerClient& client, TurfId turf) {
        const MapCell* cell = CellAt(turf);
        const AppearanceId appearance = cell ? cell->appearance : kNoId;
        const AreaId area = cell ? cell->area : kNoId;
        // Neighbours often look alike, so the lookup is skipped while the appearance repeats.
        // Cells that look like 7, 7, 9, 7 make three calls, for 7, 9 and 7, yet still stream four
        // entries. The same holds for areas below.
        if (turfs.empty() || turfs.back() != appearance) MakeAppearanceKnown(client, appearance);
        if (areas.empty() || areas.back() != area) RefreshArea(client.map, area);
        turfs.push_back(appearance);
        areas.push_back(area);
        NoteNewTurf(client.map, turf);
    }
};

// The cells that the client can keep when its window moves. Nothing can be kept before the first
// window, after a change of level or when the window must be sent whole. The box is clipped
// because the stored window may reach past the edge of a small map.
std::optional<CellBox> SentBox(const ClientMapState& state, int level) {
    if (!state.sentCentre || state.sentCentre->z != level || state.mustResendWindow) return std::nullopt;
    return state.sentWindow.OnMap(world.map.extent.MaxX(), world.map.extent.MaxY());
}

template <typename Message>
void SendWindow(ServerClient& client, CellBox window, int level, const std::optional<CellBox>& previous,
                CellStreams& streams) {
    // `KeptWindow` may return a box longer than the map, so the cells are clipped before ids are
    // made of them. The areas gathered in `streams` are not sent here: the caller moves them into
    // the `CellAreas` message that follows.
    const MapExtent& extent = world.map.extent;
    const CellBox onMap = window.OnMap(extent.MaxX(), extent.MaxY());
    ForEachNewCell(onMap, previous, [&](int x, int y) { streams.Add(client, extent.IdOf({x, y, level})); });
    // A writer needs no shape: it writes the cells that it is given.
    SendMapMessage(client, Message{.corner = {static_cast<uint16_t>(window.x), static_cast<uint16_t>(window.y),
                                              static_cast<uint16_t>(level)},
                                   .turfs = streams.turfs});
}

void SendChangedTurfs(ServerClient& client) {
    ClientMapState& state = client.map;
    to_client::ChangedCells message;
    CellStreams streams;
    const MapExtent& extent = world.map.extent;
    // The list is taken out of the state first, then sorted and stripped of repeats, so a turf
    // noted several times since the last update is written once, with its present look.
    std::vector<TurfId> turfs = std::exchange(state.changedTurfs, {});
    std::ranges::sort(turfs);
    const auto [end, last] = std::ranges::unique(turfs);
    turfs.erase(end, last);
    // Level -1 matches no turf, so without a sent window just the turfs in `farTurfs` can pass the
    // test below.
    const int level = state.sentCentre ? state.sentCentre->z : -1;
    for (const TurfId turf : turfs) {
        // An id can outlast the map size it was noted under. It is dropped before it is turned
        // into a point.
        if (turf >= extent.TurfCount()) continue;
        const TurfPoint point = extent.PointOf(turf);
        const bool inWindow = point.z == level && state.sentWindow.Contains(point.x, point.y);
        // The bisection needs `farTurfs` in ascending order. Turfs that the client holds neither
        // in its window nor beyond it are skipped; they are described when they come into either.
        if (!inWindow && !std::ranges::binary_search(state.farTurfs, turf)) continue;
        message.cells.push_back(turf);
        // Adding to the streams right after the cell keeps `cells`, `turfs` and `areas` parallel.
        streams.Add(client, turf);
    }
    message.turfs = std::move(streams.turfs);
    message.areas = std::move(streams.areas);
    if (HasAreaChanges(state) || state.mustResendAreas) message.areaLooks = TakeAreaChanges(client);
    if (message.cells.empty() && !message.areaLooks) return;
    SendMapMessage(client, std::move(message));
}

/// Message 201 of what the client keeps beyond its window, by the size that it was last told.
void SendMapSize(ServerClient& client) {
    ClientMapState& state = client.map;
    if (state.farTurfs.empty()) return;
    to_client::CellMarks marks{.groups = {{}}};
    // The ids in `farTurfs` were made under the old size, so they are split by it, and
    // `BuildMapUpdate` must call this before it stores the new one. With width 100 and height 50,
    // turf 5230 is x 30, y 52 % 50 = 2 and level 5230 / 5000 = 1. A side of 0 counts as 1 to keep
    // the divisions defined.
    const uint32_t width = std::max<uint32_t>(state.sentMapSize[0], 1);
    const uint32_t height = std::max<uint32_t>(state.sentMapSize[1], 1);
    for (size_t index = state.farTurfs.size(); index-- > 0;) {
        const TurfId turf = state.farTurfs[index];
        marks.groups[0].spans.push_back(
            {.first = {static_cast<uint16_t>(turf % width), static_cast<uint16_t>(turf / width % height),
                       static_cast<uint16_t>(turf / (width * height))}});
    }
    // With the list empty, `SendFarTurfs` later describes each wanted turf again, under the new
    // size.
    state.farTurfs.clear();
    SendMapMessage(client, std::move(marks));
}

/// Turfs outside the window whose drawing reaches into the view: those that are new to the client, and those that it
/// can let go.
void SendFarTurfs(ServerClient& client) {
    // The wanted list is compared with the one the client holds, in both directions. If it holds 4
    // and 9 and needs 9 and 12, then 4 is dropped, 12 is described and 9 is left alone. Both lists
    // must be ascending for the bisections.
    ClientMapState& state = client.map;
    const MapExtent& extent = world.map.extent;
    std::vector<TurfId> wanted;
    const int level = state.sentCentre ? state.sentCentre->z : -1;
    for (const IdSet::Entry& entry : client.view.seen.turfs.Entries()) {
        if (entry.IsGone()) continue;
        if (entry.id >= extent.TurfCount()) {
            InternalDebugPrinter("Turf lookup fail %u on add\n", entry.id);
            continue;
        }
        const TurfPoint point = extent.PointOf(entry.id);
        // The window is the one last sent, so a caller that moves it must store `sentWindow` and
        // `sentCentre` before calling this. Otherwise turfs that the new window covers would be
        // sent twice.
        if (point.z == level && state.sentWindow.Contains(point.x, point.y)) continue;
        wanted.push_back(entry.id);
    }
    if (wanted == state.farTurfs) return;

    const auto span = [&](TurfId turf) {
        const TurfPoint point = extent.PointOf(turf);
        return to_client::CellSpan{
            .first = {static_cast<uint16_t>(point.x), static_cast<uint16_t>(point.y), static_cast<uint16_t>(point.z)}};
    };
    to_client::CellMarks dropped{.groups = {{}}};
    for (const TurfId turf : state.farTurfs) {
        if (std::ranges::binary_search(wanted, turf)) continue;
        if (turf >= extent.TurfCount()) {
            InternalDebugPrinter("Turf lookup fail %u on delete\n", turf);
            continue;
        }
        dropped.groups[0].spans.push_back(span(turf));
    }
    to_client::SpanTurfs turfs;
    to_client::SpanAreas areas;
    bool areaChanged = false;
    for (const TurfId turf : wanted) {
        if (std::ranges::binary_search(state.farTurfs, turf)) continue;
        const MapCell* cell = CellAt(turf);
        const AppearanceId appearance = cell ? cell->appearance : kNoId;
        const AreaId area = cell ? cell->area : kNoId;
        MakeAppearanceKnown(client, appearance);
        turfs.spans.push_back(span(turf));
        turfs.ids.push_back(appearance);
        areas.spans.push_back(span(turf));
        areas.ids.push_back(area);
        RefreshArea(state, area);
        areaChanged = true;
        NoteNewTurf(state, turf);
    }
    // The old list is needed up to this point, for both comparisons. From here on the new one is
    // the record of what the client holds.
    state.farTurfs = std::move(wanted);
    if (!dropped.groups[0].spans.empty()) SendMapMessage(client, std::move(dropped));
    if (!turfs.spans.empty()) {
        SendMapMessage(client, std::move(turfs));
        SendMapMessage(client, std::move(areas));
    }
    if (areaChanged && HasAreaChanges(state)) {
        SendMapMessage(client, to_client::CellAreas{.areas = TakeAreaChanges(client)});
    }
}

/// The areas whose appearance changed, or that the client is to be described, when no message of cells took them.
void SendAreaChangesLeft(ServerClient& client) {
    ClientMapState& state = client.map;
    if (!HasAreaChanges(state) && !state.mustResendAreas) return;
    std::vector<IdAndAppearance> changes = TakeAreaChanges(client);
    // `mustResendAreas` alone leads here with no record marked. The flag is lowered by then and no
    // empty message is sent.
    if (changes.empty()) return;
    SendMapMessage(client, to_client::CellAreas{.areas = std::move(changes)});
}

/// False when nothing was sent.
bool SendTurfMapUpdate(ServerClient& client, TurfPoint centre) {
    ClientMapState& state = client.map;
    const CellBox window = KeptWindow(client, centre);
    const bool otherLevel = state.sentCentre && state.sentCentre->z != centre.z;
    const std::optional<CellBox> previous = SentBox(state, centre.z);
    // Near the edge of the map the window is clamped, so the centre can drift past the limit while
    // the window stays the same. Then nothing is sent and `sentCentre` keeps its old place.
    const bool moved = !state.sentCentre || state.sentWindow != window || otherLevel || state.mustResendWindow;
    if (!moved) return false;

    CellStreams streams;
    if (otherLevel) {
        SendWindow<to_client::MapLevel>(client, window, centre.z, std::nullopt, streams);
    } else if (!previous) {
        SendWindow<to_client::MapWindow>(client, window, centre.z, std::nullopt, streams);
    } else {
        SendWindow<to_client::MapWindowMoved>(client, window, centre.z, previous, streams);
    }
    // Stored before the steps below, since `SendFarTurfs` and `SendChangedTurfs` test turfs
    // against the window that the client has just been given.
    state.sentWindow = window;
    state.sentCentre = centre;
    state.mustResendWindow = false;
    // The areas are taken after `SendWindow`, whose cells mark the areas that are new to the
    // client.
    SendMapMessage(client, to_client::CellAreas{.ids = std::move(streams.areas), .areas = TakeAreaChanges(client)});
    // The turfs beyond the window that draw into the view go with the window that they border.
    SendFarTurfs(client);
    // A moved window carries just its new cells. Turfs that changed in the part the client kept
    // still need their own message.
    if (client.clientVersion >= to_client::kChangedCellsSince && !state.changedTurfs.empty()) SendChangedTurfs(client);
    state.changedTurfs.clear();
    return true;
}

void SendNotableTurfContents(ServerClient& client) {
    ClientMapState& state = client.map;
    to_client::VisualContents message;
    const MapExtent& extent = world.map.extent;
    for (NotableTurf& record : state.notableTurfs.records) {
        // A record that was not met this round goes out as a bare cell, without appearance or
        // contents, and is removed below. One that was met goes out when it changed.
        if (record.isSeen && !record.isChanged) continue;
        const TurfPoint point = extent.PointOf(record.id);
        to_client::VisualContentsEntry entry{
            .cell = {static_cast<uint16_t>(point.x), static_cast<uint16_t>(point.y), static_cast<uint16_t>(point.z)}};
        if (record.isSeen) {
            MakeAppearanceKnown(client, record.appearance);
            entry.appearance = record.appearance;
            const TurfExtra* extra = GetTurfExtra(record.id);
            if (extra && extra->visual) {
                for (const Value item : extra->visual->visContents) entry.contents.push_back({item.tag, item.datum});
            }
            record.isChanged = false;
        }
        message.entries.push_back(std::move(entry));
    }
    state.notableTurfs.RemoveIf([](const NotableTurf& record) { return !record.isSeen; });
    // The version is tested after the marks are lowered and the unseen records removed, so the
    // list does not pile up for a client that gets no such message.
    if (message.entries.empty() || client.clientVersion < to_client::kLevelsSince) return;
    SendMapMessage(client, std::move(message));
}

/// Looks the client up again after a step that may have dropped it.
ServerClient* Again(ClientId index) {
    return GetServerClient(index);
}

}  // namespace

CellBox KeptWindow(const ServerClient& client, TurfPoint centre) {
    const ClientView& view = client.view;
    const auto [left, bottom, right, top] = view.margins;
    // With a view 15 wide, no margins and a map 100 wide, `half` is 7 + 5 = 12 and the length 25.
    // A centre at 50 gives cells 38 to 62; one at 95 would begin at 83 and is held at 75, giving
    // 75 to 99. On a map shorter than the length it begins at 0 and runs past the edge, so callers
    // clip it.
    const auto place = [](int centre, int side, int before, int after, int mapSide) {
        const int half = side / 2 + kBufferedTiles;
        const int length = 2 * half + 1 + before + after;
        const int begin = std::clamp(centre - half - before, 0, std::max(mapSide - length, 0));
        return std::pair(begin, length);
    };
    const MapExtent& extent = world.map.extent;
    const auto [x, width] = place(centre.x, view.width, left, right, extent.MaxX());
    const auto [y, height] = place(centre.y, view.height, bottom, top, extent.MaxY());
    return {x, y, width, height};
}

void AddPendingReference(ClientMapState& state, PendingReference reference) {
    // An area is described by the area section of the update, which its record being changed puts it in.
    if (reference.kind == ValueTag::kArea) {
        if (!GetArea(reference.id)) return;
        // The refresh marks the record only if it is new or looks different, hence the mark by
        // hand after it: the client is to be told even when nothing changed.
        RefreshArea(state, reference.id);
        if (AreaRecord* record = state.areas.Find(reference.id)) record->isChanged = true;
        state.mustResendAreas = true;
        return;
    }
    if (std::ranges::find(state.pending, reference) == state.pending.end()) state.pending.push_back(reference);
}

void BuildMapUpdate(ClientId index) {
    ServerClient* client = GetServerClient(index);
    if (!client) return;
    ClientMapState& state = client->map;
    MapTimer timer;
    // `forced` makes the obj and mob messages go out even if no record changed. The images flag
    // raises it here, a window that was sent raises it below.
    bool forced = client->updateFlags.Has(ClientUpdate::kImages);
    client->updateFlags.Clear(ClientUpdate::kImages);

    const MapExtent& extent = world.map.extent;
    const std::array<uint16_t, 3> mapSize{static_cast<uint16_t>(extent.MaxX()), static_cast<uint16_t>(extent.MaxY()),
                                          static_cast<uint16_t>(extent.MaxZ())};
    if (state.sentMapSize != mapSize) {
        SendMapSize(*client);
        state.sentMapSize = mapSize;
        state.mustResendWindow = true;
    }
    // The turfs beyond the window are sent again by the step that sends those new to the client.
    if (std::exchange(state.mustResendFarTurfs, false)) state.farTurfs.clear();
    client->view.seen.Compact();
    const std::optional<TurfPoint> centre = GetViewCentre(*client);
    timer.Lap(MapRow::kCheckEyePosition);

    if (centre) {
        ClientViewScan(*client, *centre);
        // The drift is measured from where the window was placed, not from the last tick. With a
        // window placed at x 50, a centre at 55 is still near and one at 56 is not.
        const bool isNear = state.sentCentre && state.sentCentre->z == centre->z && !state.mustResendWindow &&
                            std::abs(centre->x - state.sentCentre->x) <= kBufferedTiles &&
                            std::abs(centre->y - state.sentCentre->y) <= kBufferedTiles &&
                            !client->updateFlags.Has(ClientUpdate::kViewBox);
        timer.Lap(MapRow::kUpdateChunks);
        if (isNear) {
            if (client->clientVersion >= to_client::kChangedCellsSince &&
                (!state.changedTurfs.empty() || state.mustResendAreas)) {
                SendChangedTurfs(*client);
            }
            state.changedTurfs.clear();
            timer.Lap(MapRow::kSendChangedTurfs);
        } else {
            if (SendTurfMapUpdate(*client, *centre)) forced = true;
            timer.Lap(MapRow::kSendTurfmapUpdates);
        }
        // Sending may drop the client, which leaves the old pointer dangling. It is looked up by
        // its index after each stage that sends, and `state` is not used again once the client is
        // gone.
        if (!(client = Again(index))) return;
    }

    // A window that was just sent has taken the far turfs and areas with it. What a forced update
    // leaves here is not lost: the area marks stay up and the far turfs are compared afresh by a
    // later update.
    if (!forced) {
        SendFarTurfs(*client);
        SendAreaChangesLeft(*client);
    }
    timer.Lap(MapRow::kSendTurfChunkInfo);
    if (!(client = Again(index))) return;

    MovableScan scan = LookForMovableChanges(*client, timer);
    if (forced) scan.objsChanged = scan.mobsChanged = true;
    timer.Lap(MapRow::kLookForMovableChanges);

    SendObjChanges(*client, scan, scan.objsChanged);
    timer.Lap(MapRow::kSendObjChanges);
    if (!(client = Again(index))) return;
    SendMobChanges(*client, scan, scan.mobsChanged);
    timer.Lap(MapRow::kSendMobChanges);
    if (!(client = Again(index))) return;

    SendNotableTurfContents(*client);
    timer.Lap(MapRow::kSendNotableTurfVisualContents);

    const bool isPresent = SendPendingAnimations(*client);
    timer.Lap(MapRow::kSendPendingAnimations);
    if (!isPresent) return;

    client->view.seen.Compact();
    // The queue is moved out before the loop, so the loop owns its messages even if the client
    // goes, and a message queued meanwhile waits for the next update.
    std::vector<ClientMapState::AfterUpdate> after = std::exchange(client->map.afterUpdate, {});
    for (ClientMapState::AfterUpdate& queued : after) {
        ServerClient* found = Again(index);
        if (!found) break;
        SendMapMessage(*found, std::move(queued.message));
        // The values kept alive for the message are let go on the world thread. Moving them into
        // the closure stops them from being released here on the worker, when `after` ends.
        if (IsOnMapWorker())
            RunOnWorldThread([held = std::make_shared<std::vector<OwnedValue>>(std::move(queued.held))] {});
    }
}

}  // namespace orvak::server
