// The objects that a browser sees: the scan of the view and the entries of message 251 that tell of them.

#include "server/players/map/web_map_parts.h"

#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/map/animation_sending.h"
#include "server/players/map/map_update.h"

namespace orvak::server::web_map {
namespace {

using enum WebObjChange;

/// A movable's place among its location's contents is told in a byte; 255 says nothing.
constexpr uint8_t kLastPlace = 254;
/// Everything that makes a record's entry go out, beside the mark of this pass.
constexpr WebObjChanges kEntryChanges = WebObjChanges::FromBits(0x7FFF);

void PutRefList(NetMsg& message, const std::vector<Value>& values) {
    const auto count = static_cast<uint16_t>(std::min<size_t>(values.size(), UINT16_MAX));
    message.PutShort(count);
    for (size_t index = 0; index < count; ++index) message.PutLong(PackedWebRef(values[index]));
}

/// Where the movable stands among its location's contents, objs first.
uint8_t PlaceInContents(const Movable& movable) {
    uint32_t place = 0;
    FindInContents(GetContentsHeads(movable.loc), [&](const Movable& other) {
        if (&other == &movable) return true;
        ++place;
        return false;
    });
    return static_cast<uint8_t>(std::min<uint32_t>(place, kLastPlace));
}

/// One refresh of what the client sees, guarding against visual contents that show each other.
class ObjectScan {
public:
    explicit ObjectScan(ServerClient& client) : client(client), records(StateOf(client).objects) {}

    /// A movable met while it animates gets its animation after the view that shows it.
    void Refresh(const Movable& movable, uint8_t place) {
        const WebObjChanges found = UpdateWebMapObjFrom(records, movable, place);
        if (found.Has(kIdentity) && movable.animation) AddPendingAnimation(client.map, movable.self);
        changes |= found;
    }
    void RefreshValue(Value value) {
        if (const Movable* movable = GetMovable(value)) Refresh(*movable, PlaceInContents(*movable));
    }
    /// The movables in a location, by their places.
    void RefreshContents(const Contents& contents) {
        uint32_t place = 0;
        ForEachInContents(contents, [&](const Movable& movable) {
            Refresh(movable, static_cast<uint8_t>(std::min<uint32_t>(place++, kLastPlace)));
            if (movable.visual) ScanVisualContents(movable.visual->visContents);
        });
    }

    /// From the last entry to the first, and into what each shows in turn.
    void ScanVisualContents(const std::vector<Value>& contents) {
        for (size_t index = contents.size(); index-- > 0;) {
            const Value item = contents[index];
            if (std::ranges::find(visiting, item) != visiting.end()) continue;
            visiting.push_back(item);
            if (const Movable* movable = GetMovable(item)) {
                Refresh(*movable, PlaceInContents(*movable));
                if (movable->visual) ScanVisualContents(movable->visual->visContents);
            } else if (item.Is(ValueTag::kTurf) && IsTurfOnMap(item)) {
                client.view.seen.turfs.Add(item.datum);
                if (const TurfExtra* extra = GetTurfExtra(item.datum)) {
                    RefreshContents(extra->contents);
                    if (extra->visual) ScanVisualContents(extra->visual->visContents);
                }
            }
            visiting.pop_back();
        }
    }

    bool WasRefreshed(Value value) const {
        const WebMapObj* record = records.Find(value);
        return record && record->changes.Has(kRefreshed);
    }

    /// Whether a record changed, or one was not met.
    bool FoundChanges() const {
        return !changes.Without(kRefreshed).IsEmpty() || HasWebObjChanges(records, kRefreshed, {});
    }

private:
    ServerClient& client;
    WebMapObjs& records;
    WebObjChanges changes;
    std::vector<Value> visiting;
};

/// The movables that one who looks from a container sees: its contents, and those of the client's mob.
void ScanFromContainer(ServerClient& client, ObjectScan& scan) {
    const Value eye = client.view.eye.Get();
    if (const Movable* looking = GetMovable(eye); looking && IsMovableTag(looking->loc.tag)) {
        if (const Movable* container = GetMovable(looking->loc)) scan.RefreshContents(container->contents);
    }
}

/// Whether the cell walk met the movable: it stands on a turf of the window.
bool IsInWindow(const Movable& movable, const CellBox& window, int level) {
    if (!movable.IsOnTurf()) return false;
    const TurfPoint point = world.map.extent.PointOf(movable.loc.datum);
    return point.z == level && window.Contains(point.x, point.y);
}

/// Every obj and mob that the client sees from a centre on the map.
void ScanOnMap(ServerClient& client, ObjectScan& scan, TurfPoint centre) {
    const MapExtent& extent = world.map.extent;
    const CellBox window = ObjectWindow(client, centre);
    for (int y = window.y; y < window.y + window.height; ++y) {
        for (int x = window.x; x < window.x + window.width; ++x) {
            const TurfId turf = extent.IdOf({x, y, centre.z});
            const TurfExtra* extra = GetTurfExtra(turf);
            if (!extra) continue;
            scan.RefreshContents(extra->contents);
            if (extra->visual) scan.ScanVisualContents(extra->visual->visContents);
        }
    }
    // What draws into the view from beyond the window.
    for (const IdSet* set : {&client.view.seen.objs, &client.view.seen.mobs}) {
        const ValueTag kind = set == &client.view.seen.objs ? ValueTag::kObj : ValueTag::kMob;
        for (const IdSet::Entry& entry : set->Entries()) {
            const Value value{kind, entry.id};
            const Movable* movable = entry.IsGone() ? nullptr : GetMovable(value);
            if (!movable || IsInWindow(*movable, window, centre.z) || scan.WasRefreshed(value)) continue;
            scan.Refresh(*movable, PlaceInContents(*movable));
            if (movable->visual) scan.ScanVisualContents(movable->visual->visContents);
        }
    }
    const Value eye = client.view.eye.Get();
    if (eye.Is(ValueTag::kMob) && !scan.WasRefreshed(eye)) {
        if (const Movable* movable = GetMovable(eye)) scan.Refresh(*movable, WebMapObj::kNoExtraMode);
    }
}

/// Whether the bits of `entry` ask for the field.
bool Asks(WebObjChanges changes, uint16_t bits) {
    return (changes.Bits() & bits) != 0;
}

/// The fields of one changed record, after its kind and reference. False when the client went away.
bool PutEntryFields(ClientId index, NetMsg& message, const WebMapObj& record, uint16_t& kind) {
    const WebObjChanges changes = record.changes;
    const Movable* movable = GetMovable(record.key);
    if (Asks(changes, 0x1002) && !record.key.Is(ValueTag::kArea)) {
        kind |= ToUnderlying(EntryKind::kLocation);
        message.PutLong(PackedWebRef(record.location));
    }
    if (Asks(changes, 0x1001)) {
        const AppearanceId appearance = record.appearance->Is(ValueTag::kAppearance) ? record.appearance->datum : kNoId;
        if (!DefineAppearance(index, appearance)) return false;
        kind |= ToUnderlying(EntryKind::kAppearance);
        PutCompactId(message, appearance);
    }
    if (changes.Has(kPixelOffsets)) {
        kind |= ToUnderlying(EntryKind::kPixelOffsets);
        for (const int16_t offset :
             {record.pixelOffsets.x, record.pixelOffsets.y, record.pixelOffsets.w, record.pixelOffsets.z}) {
            message.PutShort(static_cast<uint16_t>(offset));
        }
    }
    if (changes.Has(kStep)) {
        kind |= ToUnderlying(EntryKind::kStep);
        message.PutShort(static_cast<uint16_t>(record.stepX));
        message.PutShort(static_cast<uint16_t>(record.stepY));
        PutFloatBits(message, record.stepSize);
    }
    if (changes.Has(kBounds)) {
        kind |= ToUnderlying(EntryKind::kBounds);
        for (const int side : {int{record.bounds.pos.x}, int{record.bounds.pos.y}, int{record.bounds.size.w},
                               int{record.bounds.size.h}}) {
            message.PutShort(static_cast<uint16_t>(side));
        }
    }
    if (changes.Has(kExtraMode)) {
        kind |= ToUnderlying(EntryKind::kPlace);
        message.PutByte(record.extraMode);
    }
    if (changes.Has(kVisualContents)) {
        kind |= ToUnderlying(EntryKind::kVisualContents);
        PutRefList(message, movable && movable->visual ? movable->visual->visContents : std::vector<Value>());
    }
    return true;
}

}  // namespace

/// Refreshes all that the client sees; true when something changed or left.
bool ScanWebObjectsInView(ServerClient& client, std::optional<TurfPoint> centre) {
    SetWebObjChanges(StateOf(client).objects, {}, WebObjChanges::FromBits(0xFFFF).Without(kAppearance));
    ObjectScan scan(client);
    for (const ValueBag::Item& item : client.images.Items()) {
        const Image* image = GetImage(IdIfType(item.key, ValueTag::kImage));
        if (image && image->visual) scan.ScanVisualContents(image->visual->visContents);
    }
    for (const ValueBag::Item& item : client.screen.Items()) {
        const Movable* movable = GetMovable(item.key);
        if (movable && movable->visual) scan.ScanVisualContents(movable->visual->visContents);
    }
    if (centre) {
        ScanOnMap(client, scan, *centre);
    } else {
        ScanFromContainer(client, scan);
    }
    if (const Mob* mob = client.GetMobRecord()) {
        if (!scan.WasRefreshed(mob->self)) scan.Refresh(*mob, WebMapObj::kNoExtraMode);
        scan.RefreshContents(mob->contents);
    }
    return scan.FoundChanges();
}

/// The object section of message 251. Gives the number of entries, or nothing when the client went away.
std::optional<uint16_t> WriteWebObjEntries(ClientId index, NetMsg& message) {
    const size_t countAt = message.Length();
    message.PutShort(0);
    uint16_t count = 0;
    ServerClient* client = GetServerClient(index);
    WebMapObjs& records = StateOf(*client).objects;
    bool refreshesVerbs = false;
    for (size_t place = 0; place < records.Size() && count < UINT16_MAX;) {
        WebMapObj& record = records[place];
        if (!record.changes.Has(kRefreshed)) {
            message.PutShort(ToUnderlying(EntryKind::kLeft));
            message.PutLong(PackedWebRef(record.key));
            place = records.RemoveAt(place);
            refreshesVerbs = true;
            ++count;
            continue;
        }
        if ((record.changes & kEntryChanges).IsEmpty()) {
            ++place;
            continue;
        }
        const size_t kindAt = message.Length();
        uint16_t kind = ToUnderlying(record.changes.Has(kIdentity) ? EntryKind::kNew : EntryKind::kChanged);
        message.PutShort(kind);
        message.PutLong(PackedWebRef(record.key));
        // Defining an appearance sends, which cannot change the records but may drop the client.
        if (!PutEntryFields(index, message, record, kind)) return std::nullopt;
        std::memcpy(message.MutableBody().data() + kindAt, &kind, sizeof kind);
        refreshesVerbs |= record.changes.Has({kIdentity, kVerbs});
        record.changes.Clear(kAppearance);
        ++place;
        ++count;
    }
    std::memcpy(message.MutableBody().data() + countAt, &count, sizeof count);
    if (refreshesVerbs) StateOf(*GetServerClient(index)).refreshesVerbs = true;
    return count;
}

}  // namespace orvak::server::web_map
