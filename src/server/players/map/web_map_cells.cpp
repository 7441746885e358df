// The cells around the view of a browser: messages 249, 250 and 134.

#include "server/players/map/web_map_parts.h"

#include <set>

#include "server/model/world/turfs.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/map/animation_sending.h"
#include "server/players/map/map_update.h"
#include "server/players/map/web_map_sender.h"
#include "server/players/output/client_sending.h"

namespace orvak::server::web_map {
namespace {

using enum WebObjChange;

// Builds and sends the browser client's messages about map cells: the view box with its new cells,
// cells that changed later, objs that left and area appearances. SendWebViewRect handles a moved
// box and ends by calling SendWebCells for changed turfs still waiting; both gather cells through
// CellLists, which also updates the client's area records. SendWebAreas reads those records, so it
// runs after the cells are gathered and before the message that refers to the areas goes out.
// Defining an appearance or sending can lose the client, so functions carry its ClientId across
// such calls, look the client up again and stop once it is gone.
enum class CellsForm : uint8_t { kObjsGone = 0, kChanged = 1 };

/// The run-length lists of the appearances and areas of cells, which are written one after the other.
struct CellLists {
    // Looks and areas are built side by side in one pass over the cells but kept in separate
    // messages, because all the looks must precede all the areas in the final body.
    NetMsg looks;
    NetMsg areas;
    RunLengthList lookRuns;
    RunLengthList areaRuns;
    bool areaChanged = false;

    /// False when the client went away while the cell's appearance was defined.
    bool Add(ClientId index, TurfId turf) {
        // A turf without a cell still adds an entry to both lists, with kNoCompactId in each, so
        // the lists stay in step with the cells they describe.
        const MapCell* cell = GetTurfCell(turf);
        const AppearanceId appearance = cell ? cell->appearance : kNoId;
        const AreaId area = cell ? cell->area : kNoId;
        ServerClient* client = DefineAppearance(index, appearance);
        if (!client) return false;
        if (area != kNoId) NoteArea(*client, area);
        lookRuns.Add(looks, appearance == kNoId ? kNoCompactId : appearance);
        areaRuns.Add(areas, area == kNoId ? kNoCompactId : area);
        return true;
    }

    /// An area met while it animates gets its animation after the view.
    void NoteArea(ServerClient& client, AreaId id) {
        // isNew has to be read before UpdateWebAreaObj, which brings the record up to date. An
        // area already on record does not get its animation queued again, however many cells lie
        // in it.
        WebMapObjs& areas = StateOf(client).areas;
        const Value key = MakeRefValue(id, ValueTag::kArea);
        const bool isNew = !areas.Contains(key);
        if (UpdateWebAreaObj(areas, id).Has(kAppearance)) areaChanged = true;
        const Area* area = GetArea(id);
        if (isNew && area && area->animation) AddPendingAnimation(client.map, key);
    }

    // Call this once, after the last Add: Finish closes the runs still open, and without it the
    // tail of each list would be missing.
    void AppendTo(NetMsg& message) {
        lookRuns.Finish(looks);
        areaRuns.Finish(areas);
        message.PutBytes(looks.Body());
        message.PutBytes(areas.Body());
    }
};

/// The areas that the client holds and that no cell of the box lies in.
std::vector<AreaId> AreasOutside(ServerClient& client, CellBox box, int level) {
    std::set<AreaId> inside;
    const MapExtent& extent = world.map.extent;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            if (const MapCell* cell = GetTurfCell(extent.IdOf({x, y, level}))) inside.insert(cell->area);
        }
    }
    std::vector<AreaId> outside;
    for (const WebMapObj& record : StateOf(client).areas) {
        if (!inside.contains(record.key.datum)) outside.push_back(record.key.datum);
    }
    return outside;
}

/// Message 134, of the areas that look different and those that are gone or have left the view. False when the client
/// went away.
bool SendWebAreas(ClientId index, const std::vector<AreaId>& leftView = {}) {
    // The body is a count, then an id and appearance for each changed area, then, if there are
    // any, a second count and the ids of areas gone. With one area changed, one deleted and one
    // out of view, it holds 1, one pair, 2 and two ids.
    NetMsg message(MessageType::kAreaAppearance);
    message.PutShort(0);
    uint16_t count = 0;
    std::vector<AreaId> gone = leftView;
    bool refreshesVerbs = false;
    for (WebMapObj& record : StateOf(*GetServerClient(index)).areas) {
        if (!GetArea(record.key.datum)) {
            // A deleted area may also be in leftView, so the search keeps its id from being listed
            // twice.
            if (std::ranges::find(gone, record.key.datum) == gone.end()) gone.push_back(record.key.datum);
            continue;
        }
        if (std::ranges::find(leftView, record.key.datum) != leftView.end()) continue;
        // Verb changes are noted before the appearance test, since an area whose verbs alone
        // changed adds nothing to the message but must still set the client's refreshesVerbs.
        refreshesVerbs |= record.changes.Has(kVerbs);
        if (!record.changes.Has(kAppearance)) continue;
        const AppearanceId appearance = record.appearance->Is(ValueTag::kAppearance) ? record.appearance->datum : kNoId;
        if (!DefineAppearance(index, appearance)) return false;
        message.PutCompactLong(record.key.datum);
        PutCompactId(message, appearance);
        record.changes = {};
        if (++count == UINT16_MAX) break;
    }
    // Fills in the short reserved at the start of the body, as the number of changed areas is
    // known only after the loop.
    std::memcpy(message.MutableBody().data(), &count, sizeof count);
    ServerClient* client = GetServerClient(index);
    WebClientState& state = StateOf(*client);
    if (!gone.empty()) {
        message.PutShort(static_cast<uint16_t>(std::min<size_t>(gone.size(), UINT16_MAX)));
        for (const AreaId area : gone) {
            message.PutCompactLong(area);
            // Records are removed here rather than in the loop above, which is still walking them.
            // Once removed, an area that comes back into view counts as new, and its animation is
            // queued again.
            state.areas.Remove({ValueTag::kArea, area});
        }
    }
    if (refreshesVerbs) state.refreshesVerbs = true;
    if (count == 0 && gone.empty()) return true;
    SendToClient(*client, message.View());
    return GetServerClient(index) != nullptr;
}

// A deleted area counts as a change even when its record has no change flag, because the browser
// must be told to drop it.
bool HasAreaChanges(ServerClient& client) {
    return HasWebObjChanges(StateOf(client).areas, kAppearance, kAppearance) ||
           std::ranges::any_of(StateOf(client).areas,
                               [](const WebMapObj& record) { return !GetArea(record.key.datum); });
}

/// Message 250 of the objs that left the view. False when the client went away.
bool SendObjsGone(ServerClient& client) {
    NetMsg message(MessageType::kWebCells);
    message.PutByte(ToUnderlying(CellsForm::kObjsGone));
    message.PutShort(0);
    uint16_t count = 0;
    for (const IdSet::Entry& entry : client.view.seen.objs.Entries()) {
        if (!entry.IsGone() || count == UINT16_MAX) continue;
        message.PutCompactLong(entry.id);
        ++count;
    }
    if (count == 0) return true;
    // The count sits one byte into the body, behind the form byte.
    std::memcpy(message.MutableBody().data() + 1, &count, sizeof count);
    // The index is copied first because the client reference may no longer be valid after the
    // send.
    const ClientId index = client.index;
    SendToClient(client, message.View());
    return GetServerClient(index) != nullptr;
}

// A missing or empty box is a single zero long with no width or height after it. Otherwise the
// corner is the cell with the lowest x and y.
void PutBox(NetMsg& message, const std::optional<CellBox>& box, int level) {
    if (!box || box->IsEmpty()) return message.PutLong(0);
    const TurfId corner = world.map.extent.IdOf({box->x, box->y, level});
    message.PutLong(PackedWebRef(MakeTurfValue(corner)));
    message.PutShort(static_cast<uint16_t>(box->width));
    message.PutShort(static_cast<uint16_t>(box->height));
}

}  // namespace

/// Message 250 of the cells inside the sent box that look different now. False when the client went away.
bool SendWebCells(ClientId index) {
    ServerClient* client = GetServerClient(index);
    // Takes the list and leaves an empty one, so turfs noted while this message is built wait for
    // the next call. The client must exist on entry.
    std::vector<TurfId> turfs = std::exchange(client->map.changedTurfs, {});
    // Sorting brings duplicates together for unique: 7, 3, 7 becomes 3, 7, and the message gives
    // count 2, both ids, then the runs of looks and of areas in that same order.
    std::ranges::sort(turfs);
    turfs.erase(std::ranges::unique(turfs).begin(), turfs.end());
    const MapExtent& extent = world.map.extent;
    std::erase_if(turfs, [&](TurfId turf) { return turf >= extent.TurfCount(); });
    if (turfs.empty()) return true;
    NetMsg message(MessageType::kWebCells);
    message.PutByte(ToUnderlying(CellsForm::kChanged));
    message.PutShort(static_cast<uint16_t>(std::min<size_t>(turfs.size(), UINT16_MAX)));
    turfs.resize(std::min<size_t>(turfs.size(), UINT16_MAX));
    CellLists lists;
    for (const TurfId turf : turfs) {
        message.PutCompactLong(turf);
        if (!lists.Add(index, turf)) return false;
    }
    lists.AppendTo(message);
    if (lists.areaChanged && !SendWebAreas(index)) return false;
    client = GetServerClient(index);
    StateOf(*client).refreshesVerbs = true;
    SendToClient(*client, message.View());
    return GetServerClient(index) != nullptr;
}

/// Messages 250 of the objs gone, 134 and 249, when the box around the centre is not the one sent.
BoxResult SendWebViewRect(ServerClient& client, TurfPoint centre) {
    const ClientId index = client.index;
    const MapExtent& extent = world.map.extent;
    ClientMapState& map = client.map;
    const CellBox box = KeptWindow(client, centre).OnMap(extent.MaxX(), extent.MaxY());
    // A different level or a forced resend counts as having no earlier box, so the whole box is
    // sent again.
    const bool hadBox = map.sentCentre && map.sentCentre->z == centre.z && !map.mustResendWindow;
    const std::optional<CellBox> before = hadBox ? std::optional(map.sentWindow) : std::nullopt;
    if (before && *before == box) {
        // The box can stay the same while the centre moves, for instance when it is cut off at the
        // map's edge. The new centre is stored because IsNearSentCentre measures from it.
        map.sentCentre = centre;
        return BoxResult::kUnchanged;
    }
    if (!SendObjsGone(client)) return BoxResult::kGone;

    NetMsg message(MessageType::kWebViewRect);
    PutBox(message, before, centre.z);
    PutBox(message, box, centre.z);
    CellLists lists;
    // The callback cannot end the walk over the cells, so after a failure this flag turns the
    // remaining calls into no-ops.
    bool failed = false;
    ForEachNewCell(box, before, [&](int x, int y) {
        if (failed) return;
        const TurfId turf = extent.IdOf({x, y, centre.z});
        failed = !lists.Add(index, turf);
        // A turf that animates when its cell is first sent gets its animation after the view.
        const TurfExtra* extra = GetTurfExtra(turf);
        if (!failed && extra && extra->animation) {
            AddPendingAnimation(GetServerClient(index)->map, MakeTurfValue(turf));
        }
    });
    if (failed) return BoxResult::kGone;
    lists.AppendTo(message);
    ServerClient* found = GetServerClient(index);
    // Worked out after the new cells were added, so areas they brought in are on record and areas
    // found only in the old box show up as left.
    const std::vector<AreaId> leftView = AreasOutside(*found, box, centre.z);
    if ((HasAreaChanges(*found) || !leftView.empty()) && !SendWebAreas(index, leftView)) return BoxResult::kGone;
    found = GetServerClient(index);
    found->map.sentWindow = box;
    found->map.sentCentre = centre;
    found->map.mustResendWindow = false;
    StateOf(*found).refreshesVerbs = true;
    SendToClient(*found, message.View());
    if (!(found = GetServerClient(index))) return BoxResult::kGone;
    // Cells that stayed in the box are not among the new ones, so those that changed meanwhile are
    // sent now, after the browser has the new box.
    if (!found->map.changedTurfs.empty() && !SendWebCells(index)) return BoxResult::kGone;
    return BoxResult::kMoved;
}

/// Whether the centre lies where the sent box still holds what the client keeps around its view.
bool IsNearSentCentre(const ServerClient& client, TurfPoint centre) {
    const ClientMapState& map = client.map;
    return map.sentCentre && map.sentCentre->z == centre.z && !map.mustResendWindow &&
           std::abs(centre.x - map.sentCentre->x) <= kBufferedTiles &&
           std::abs(centre.y - map.sentCentre->y) <= kBufferedTiles && !client.updateFlags.Has(ClientUpdate::kViewBox);
}

}  // namespace orvak::server::web_map
