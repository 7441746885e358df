/*
 * Keeps a browser's map current. SendWebMapUpdate runs a pass in a fixed order: changed cells or a
 * new box around the centre, then the view with its object entries, then pending animations, and
 * last the verbs. The records in WebClientState hold what the browser was told; a scan marks how
 * they differ from the world, and the writers turn those marks into entries. Definitions are sent
 * while a message is still being built, so they arrive before the message that names them. Such a
 * send may drop the client, so the ClientId is carried along and its loss is reported upwards.
 */
#include "server/players/browser/web_map_sender.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/effects/animation_step.h"
#include "server/model/map/locations.h"
#include "server/model/map/turfs.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/values/strings.h"
#include "server/players/browser/web_definitions.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/map/animation_sending.h"
#include "server/players/map/map_update.h"
#include "server/players/output/client_sending.h"
#include "server/players/view/client_view.h"

namespace orvak::server {
namespace {

using enum WebObjChange;

constexpr uint16_t kNoCompactId = 0xFFFF;
// Stands where an id would and announces a run; the byte after it gives the length, as
// RunLengthList::Add explains.
constexpr uint32_t kRunMarker = 0xFFFFFFFF;
/// A movable's place among its location's contents is told in a byte; 255 says nothing.
constexpr uint8_t kLastPlace = 254;
/// Everything that makes a record's entry go out, beside the mark of this pass.
constexpr WebObjChanges kEntryChanges = WebObjChanges::FromBits(0x7FFF);

/// What a client of an older version is told of an eye that moves by pixels.
constexpr uint32_t kPixelStepsSince = 511;
constexpr uint32_t kTileGlideFlags = 0xC000;
constexpr uint32_t kPixelGlideFlag = 0x400;

// The first byte of message 251, which says what parts follow. kPositions is two bits that are set
// and tested as one, hence the HasAll in SendWebView.
enum class ViewBit : uint8_t {
    kAlways = 0x1,
    kPositions = 0x2 | 0x4,
    kSight = 0x20,
    kEye = 0x40,
    kExtras = 0x80,
};

// The byte written when ViewBit::kExtras is set. The values follow it without tags, from the
// lowest bit to the highest.
enum class ViewExtra : uint8_t {
    kSeeInDark = 0x1,
    kSeeInvisible = 0x2,
    kWideSight = 0x4,
    kOwnOffsets = 0x10,
    kViewOffsets = 0x20,
};

// The low values say what became of the object, and the bits from 0x4 up say which fields follow,
// in the order of the bits. A new object with a location and an appearance is 1 | 0x4 | 0x8 = 0xD.
// Screen objects send the kind as one byte, which has no room for kVisualContents.
enum class EntryKind : uint16_t {
    kLeft = 0,
    kNew = 1,
    kChanged = 2,
    kLocation = 0x4,
    kAppearance = 0x8,
    kPixelOffsets = 0x10,
    kStep = 0x20,
    kBounds = 0x40,
    kPlace = 0x80,
    kVisualContents = 0x100,
};

enum class CellsForm : uint8_t { kObjsGone = 0, kChanged = 1 };

enum class VerbState : uint8_t { kGone = 0, kKnown = 1, kDescribed = 2 };
constexpr uint8_t kVerbList = 0;

void PutCompactId(NetMsg& message, uint32_t id) {
    message.PutCompactLong(id == kNoId ? kNoCompactId : id);
}

void PutRefList(NetMsg& message, const std::vector<Value>& values) {
    // The loop runs to the capped count and not to the size, so what is written agrees with the
    // short before it.
    const auto count = static_cast<uint16_t>(std::min<size_t>(values.size(), UINT16_MAX));
    message.PutShort(count);
    for (size_t index = 0; index < count; ++index) message.PutLong(PackedWebRef(values[index]));
}

/// The state of a client that has one; the map sender is called for browsers alone.
WebClientState& StateOf(ServerClient& client) {
    return *WebStateOf(client);
}

/// Defines the appearance unless the browser has it. Gives the client, or null when it went away.
ServerClient* DefineAppearance(ClientId index, AppearanceId appearance) {
    // A client pointer from before this call may be stale after it. Callers go on with the one
    // returned, or look the client up again.
    ServerClient* client = GetServerClient(index);
    if (client && appearance != kNoId && !SendWebAppearance(*client, appearance)) return nullptr;
    return GetServerClient(index);
}

/// Where the movable stands among its location's contents, objs first.
uint8_t PlaceInContents(const Movable& movable) {
    // Walks the contents up to the movable, so the cost grows with its place. With two others
    // before it a movable gets 2; from the 255th on, they share the place 254.
    uint32_t place = 0;
    FindInContents(GetContentsHeads(movable.loc), [&](const Movable& other) {
        if (&other == &movable) return true;
        ++place;
        return false;
    });
    return static_cast<uint8_t>(std::min<uint32_t>(place, kLastPlace));
}

// The objects that a browser sees.

/// One refresh of what the client sees, guarding against visual contents that show each other.
class ObjectScan {
public:
    explicit ObjectScan(ServerClient& client) : client(client), records(StateOf(client).objects) {}

    /// A movable met while it animates gets its animation after the view that shows it.
    void Refresh(const Movable& movable, uint8_t place) {
        // A record with kIdentity is new to the browser, which therefore has not been told of an
        // animation that is already running.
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
            // Counts along with the walk. PlaceInContents would go through the contents again for
            // each movable.
            Refresh(movable, static_cast<uint8_t>(std::min<uint32_t>(place++, kLastPlace)));
            if (movable.visual) ScanVisualContents(movable.visual->visContents);
        });
    }

    /// From the last entry to the first, and into what each shows in turn.
    void ScanVisualContents(const std::vector<Value>& contents) {
        for (size_t index = contents.size(); index-- > 0;) {
            const Value item = contents[index];
            // `visiting` holds the path to the current item and not all the items met, so
            // something shown in two places is walked twice, but a loop ends. If A shows B and B
            // shows A, a walk from A meets B, then A, and stops on meeting B again.
            if (std::ranges::find(visiting, item) != visiting.end()) continue;
            visiting.push_back(item);
            if (const Movable* movable = GetMovable(item)) {
                Refresh(*movable, PlaceInContents(*movable));
                if (movable->visual) ScanVisualContents(movable->visual->visContents);
            } else if (item.Is(ValueTag::kTurf) && IsTurfOnMap(item)) {
                // Noted as seen here, since a turf shown through something else may lie outside
                // the window that ScanOnMap walks.
                client.view.seen.turfs.Add(item.datum);
                if (const TurfExtra* extra = GetTurfExtra(item.datum)) {
                    RefreshContents(extra->contents);
                    if (extra->visual) ScanVisualContents(extra->visual->visContents);
                }
            }
            visiting.pop_back();
        }
    }

    // Tells whether this pass has met the object already. ScanWebObjectsInView takes the mark off
    // the records when the pass starts, so none is left over from the pass before.
    bool WasRefreshed(Value value) const {
        const WebMapObj* record = records.Find(value);
        return record && record->changes.Has(kRefreshed);
    }

    /// Whether a record changed, or one was not met.
    bool FoundChanges() const {
        // The first test leaves out kRefreshed, as merely meeting an object is no change. The
        // second looks for records without that mark: they have left the view, and
        // WriteWebObjEntries will remove them.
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
    // Nothing is scanned here unless the eye is a movable that is itself inside another movable.
    if (const Movable* looking = GetMovable(eye); looking && IsMovableTag(looking->loc.tag)) {
        if (const Movable* container = GetMovable(looking->loc)) scan.RefreshContents(container->contents);
    }
}

/// Whether the cell walk met the movable: it stands on a turf of the window.
bool IsInWindow(const Movable& movable, const CellBox& window, int level) {
    if (!movable.IsOnTurf()) return false;
    const TurfPoint point = world.map.extent.PointOf(movable.loc.datum);
    // The same x and y on another level counts as outside.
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
            // Contents and visual contents both hang on the extra, so a turf without one has
            // nothing to scan.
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
            // What stands in the window was met by the cell walk, and other things may have been
            // met as visual contents. Both are skipped, so that nothing is refreshed a second time
            // here.
            if (!movable || IsInWindow(*movable, window, centre.z) || scan.WasRefreshed(value)) continue;
            scan.Refresh(*movable, PlaceInContents(*movable));
            if (movable->visual) scan.ScanVisualContents(movable->visual->visContents);
        }
    }
    const Value eye = client.view.eye.Get();
    // The eye gets a record even if nothing above met it. As it is then refreshed without a place,
    // the test for an earlier refresh keeps a place already found from being overwritten.
    if (eye.Is(ValueTag::kMob) && !scan.WasRefreshed(eye)) {
        if (const Movable* movable = GetMovable(eye)) scan.Refresh(*movable, WebMapObj::kNoExtraMode);
    }
}

/// Refreshes all that the client sees; true when something changed or left.
bool ScanWebObjectsInView(ServerClient& client, std::optional<TurfPoint> centre) {
    // Starts the pass by clearing the marks of all records, except kAppearance. A record that
    // still lacks kRefreshed after the scan has left the view. kAppearance stays because
    // WriteWebObjEntries clears it once the entry is written, so a change that has not gone out
    // yet waits for a later pass.
    SetWebObjChanges(StateOf(client).objects, {}, WebObjChanges::FromBits(0xFFFF).Without(kAppearance));
    ObjectScan scan(client);
    // Images and screen objects get no record of their own here. They are walked for what they
    // show through their visual contents.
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
    // The client's mob and what it carries are scanned whether or not there is a centre on the
    // map. The mob is refreshed without a place, and so only if nothing has met it yet.
    if (const Mob* mob = client.GetMobRecord()) {
        if (!scan.WasRefreshed(mob->self)) scan.Refresh(*mob, WebMapObj::kNoExtraMode);
        scan.RefreshContents(mob->contents);
    }
    return scan.FoundChanges();
}

/// Whether the bits of `entry` ask for the field.
bool Asks(WebObjChanges changes, uint16_t bits) {
    return (changes.Bits() & bits) != 0;
}

/// The fields of one changed record, after its kind and reference. False when the client went away.
bool PutEntryFields(ClientId index, NetMsg& message, const WebMapObj& record, uint16_t& kind) {
    const WebObjChanges changes = record.changes;
    const Movable* movable = GetMovable(record.key);
    // Either of the two bits is enough to ask for the field. An area is told without a location.
    if (Asks(changes, 0x1002) && !record.key.Is(ValueTag::kArea)) {
        kind |= ToUnderlying(EntryKind::kLocation);
        message.PutLong(PackedWebRef(record.location));
    }
    if (Asks(changes, 0x1001)) {
        const AppearanceId appearance = record.appearance->Is(ValueTag::kAppearance) ? record.appearance->datum : kNoId;
        // No field bit is set until the client is known to be there; on a loss the caller drops
        // the whole message.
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
        // An object that shows nothing any more, or is no longer found, sends an empty list, which
        // replaces the one the browser had.
        PutRefList(message, movable && movable->visual ? movable->visual->visContents : std::vector<Value>());
    }
    return true;
}

/// The object section of message 251. Gives the number of entries, or nothing when the client went away.
std::optional<uint16_t> WriteWebObjEntries(ClientId index, NetMsg& message) {
    // The count is written as 0 and filled in after the loop. Its place is kept as an offset and
    // not as a pointer, because the message may move its bytes as it grows.
    const size_t countAt = message.Length();
    message.PutShort(0);
    uint16_t count = 0;
    ServerClient* client = GetServerClient(index);
    WebMapObjs& records = StateOf(*client).objects;
    bool refreshesVerbs = false;
    // The place does not simply advance: after a removal the loop goes on from where RemoveAt
    // says. It stops at 65535 entries, the most that the two-byte count can tell.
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
        // PutEntryFields has added a bit to `kind` for each field it wrote, so the value that went
        // out ahead of the reference is replaced. Without this the browser would not know that
        // fields follow.
        std::memcpy(message.MutableBody().data() + kindAt, &kind, sizeof kind);
        refreshesVerbs |= record.changes.Has({kIdentity, kVerbs});
        record.changes.Clear(kAppearance);
        ++place;
        ++count;
    }
    std::memcpy(message.MutableBody().data() + countAt, &count, sizeof count);
    // Objects that came, left or changed their verbs can alter the verb menu, which
    // RefreshWebVerbs works out at the end of the pass.
    if (refreshesVerbs) StateOf(*GetServerClient(index)).refreshesVerbs = true;
    return count;
}

// The view.

/// What message 251 says of the view now.
WebClientState::SentView ViewNow(const ServerClient& client, std::optional<TurfPoint> centre) {
    // Starts from the defaults, so without a centre the positions and the eye's flags, step size
    // and turf keep their default values.
    WebClientState::SentView now;
    now.isSent = true;
    const Mob* mob = client.GetMobRecord();
    const Value eye = client.view.eye.Get();
    now.eye = eye;
    now.eyeIsMob = mob && eye == mob->self;
    if (centre) {
        // A mob that stands on no turf is told as standing at the centre. The numbers go in pairs,
        // mob before centre: a mob at 10, 20 and a centre at 12, 21 give 10, 12, 20, 21.
        const std::optional<TurfPoint> mobTurf = mob ? TurfValueToXYZ(GetValueTurf(mob->self)) : std::nullopt;
        const TurfPoint standing = mobTurf.value_or(*centre);
        now.positions = {static_cast<int16_t>(standing.x), static_cast<int16_t>(centre->x),
                         static_cast<int16_t>(standing.y), static_cast<int16_t>(centre->y)};
        // Without an eye, the look of the client's mob is used.
        const AppearanceId look = GetValueAppearanceId(eye.IsNull() && mob ? mob->self : eye);
        if (const PooledAppearance* appearance = GetAppearance(look)) {
            now.eyeFlags = static_cast<uint32_t>(appearance->flags.Bits());
            const bool movesByPixels = client.view.followsPixelsX || client.view.followsPixelsY;
            if (client.clientVersion < kPixelStepsSince && movesByPixels) {
                // The flags are changed only in what this client is told; the appearance keeps its
                // own.
                now.eyeFlags = (now.eyeFlags & ~kTileGlideFlags) | kPixelGlideFlag;
            }
            const Movable* eyeMovable = GetMovable(eye);
            // An eye that is not a movable has no step size of its own, so the glide size of its
            // appearance is told.
            now.stepSize = eyeMovable ? eyeMovable->stepSize : appearance->glideSize;
            if (const std::optional<TurfPoint> under = TurfValueToXYZ(GetValueTurf(eye))) {
                now.eyeX = static_cast<uint16_t>(under->x);
                now.eyeY = static_cast<uint16_t>(under->y);
            }
        }
    }
    if (mob) {
        now.sight = mob->sight.Bits();
        now.seeInDark = mob->seeInDark;
        now.seeInvisible = mob->seeInvisible;
    }
    const PixelOffsets& own = client.pixelOffsets;
    now.ownOffsets = {own.x, own.y};
    // The first two numbers add the client's own offsets to those of the view: an own x of 4 and a
    // view x of 10 are told as 14, while ownOffsets holds the 4 alone.
    now.viewOffsets = {static_cast<int16_t>(client.view.offsetX + own.x),
                       static_cast<int16_t>(client.view.offsetY + own.y), own.w, own.z};
    return now;
}

// Compares the very fields that SendWebView writes as one block under ViewBit::kPositions. A field
// added to that block has to be added here too, or a change to it alone would not go out.
bool PositionsDiffer(const WebClientState::SentView& a, const WebClientState::SentView& b) {
    return a.positions != b.positions || a.eyeIsMob != b.eyeIsMob || a.eyeFlags != b.eyeFlags ||
           a.stepSize != b.stepSize || a.eyeX != b.eyeX || a.eyeY != b.eyeY;
}

Flags<ViewExtra> ExtrasBetween(const WebClientState::SentView& now, const WebClientState::SentView& before,
                               bool onMap) {
    using enum ViewExtra;
    Flags<ViewExtra> extras;
    extras.Set(kSeeInDark, now.seeInDark != before.seeInDark);
    extras.Set(kSeeInvisible, now.seeInvisible != before.seeInvisible);
    // Without a centre on the map only the two values above are told.
    if (!onMap) return extras;
    // Sight that fits in a byte goes out under ViewBit::kSight instead. A sight of 0x3C takes that
    // way, while 0x104 goes here as four bytes; both tests split at 255, so one message never
    // holds both.
    extras.Set(kWideSight, now.sight != before.sight && now.sight > UINT8_MAX);
    extras.Set(kOwnOffsets, now.ownOffsets != before.ownOffsets);
    extras.Set(kViewOffsets, now.viewOffsets != before.viewOffsets);
    return extras;
}

void PutExtras(NetMsg& message, Flags<ViewExtra> extras, const WebClientState::SentView& now) {
    using enum ViewExtra;
    message.PutByte(static_cast<uint8_t>(extras.Bits()));
    if (extras.Has(kSeeInDark)) message.PutByte(now.seeInDark);
    if (extras.Has(kSeeInvisible)) message.PutByte(now.seeInvisible);
    if (extras.Has(kWideSight)) message.PutLong(now.sight);
    if (extras.Has(kOwnOffsets)) {
        for (const int16_t offset : now.ownOffsets) message.PutShort(static_cast<uint16_t>(offset));
    }
    if (extras.Has(kViewOffsets)) {
        for (const int16_t offset : now.viewOffsets) message.PutShort(static_cast<uint16_t>(offset));
    }
}

/// Message 251. False when the client went away.
bool SendWebView(ServerClient& client, bool moved) {
    const ClientId index = client.index;
    const std::optional<TurfPoint> centre = GetViewCentre(client);
    // The scan stands before `moved` on purpose of order: the other way round, a move would skip
    // it, and the records would be written with the marks of an earlier pass.
    bool changed = ScanWebObjectsInView(client, centre) || moved;
    WebClientState::SentView& sent = StateOf(client).sentView;
    // A copy, because `sent` refers to the stored state, which is overwritten below. Storing the
    // new state before anything is sent also means that the reference is not needed after a send.
    const WebClientState::SentView before = sent;
    const WebClientState::SentView now = ViewNow(client, centre);
    const bool isFirst = !before.isSent;
    sent = now;

    Flags<ViewBit> bits = ViewBit::kAlways;
    const Flags<ViewExtra> extras = ExtrasBetween(now, before, centre.has_value());
    bits.Set(ViewBit::kExtras, !extras.IsEmpty());
    NetMsg message(MessageType::kWebView);
    if (centre) {
        bits.Set(ViewBit::kPositions, isFirst || moved || PositionsDiffer(now, before));
        bits.Set(ViewBit::kSight, (isFirst || now.sight != before.sight) && now.sight <= UINT8_MAX);
        bits.Set(ViewBit::kEye, isFirst || now.eye != before.eye);
        // The first bit is always set, so only the others count as a reason to send.
        changed |= !bits.Without(ViewBit::kAlways).IsEmpty();
        message.PutByte(static_cast<uint8_t>(bits.Bits()));
        if (bits.HasAll(ViewBit::kPositions)) {
            for (const int16_t position : now.positions) message.PutShort(static_cast<uint16_t>(position));
            message.PutByte(now.eyeIsMob ? 1 : 0);
            message.PutLong(now.eyeFlags);
            PutFloatBits(message, now.stepSize);
            message.PutShort(now.eyeX);
            message.PutShort(now.eyeY);
        }
        if (bits.Has(ViewBit::kSight)) message.PutByte(static_cast<uint8_t>(now.sight));
        if (bits.Has(ViewBit::kEye)) {
            WriteWebValue(client, message, now.eye);
            // Writing the eye may end with the client gone. This has to be known before
            // WriteWebObjEntries, which uses the client without a test.
            if (!GetServerClient(index)) return false;
        }
    } else {
        changed |= !extras.IsEmpty() || now.eye != before.eye || now.sight != before.sight;
        message.PutByte(static_cast<uint8_t>(bits.Bits()));
        // Off the map, three zeros are written where the positions, sight and eye would otherwise
        // be.
        for (int zero = 0; zero < 3; ++zero) message.PutShort(0);
    }
    if (!extras.IsEmpty()) PutExtras(message, extras, now);
    const std::optional<uint16_t> entries = WriteWebObjEntries(index, message);
    if (!entries) return false;
    // The entries are tested as well as the changes, because a record may carry an appearance mark
    // from an earlier pass although this scan found nothing new.
    if (!changed && *entries == 0) return true;
    SendToClient(*GetServerClient(index), message.View());
    return GetServerClient(index) != nullptr;
}

// The cells around the view.

/// The run-length lists of the appearances and areas of cells, which are written one after the other.
struct CellLists {
    // Two buffers, since the cells are walked once but the message holds all the appearances
    // before the first area.
    NetMsg looks;
    NetMsg areas;
    RunLengthList lookRuns;
    RunLengthList areaRuns;
    bool areaChanged = false;

    /// False when the client went away while the cell's appearance was defined.
    bool Add(ClientId index, TurfId turf) {
        const MapCell* cell = GetTurfCell(turf);
        const AppearanceId appearance = cell ? cell->appearance : kNoId;
        const AreaId area = cell ? cell->area : kNoId;
        ServerClient* client = DefineAppearance(index, appearance);
        if (!client) return false;
        if (area != kNoId) NoteArea(*client, area);
        // Each call that succeeds adds one id to both lists, so that both describe the same cells
        // in the same order. A cell without an appearance or area still adds kNoCompactId.
        lookRuns.Add(looks, appearance == kNoId ? kNoCompactId : appearance);
        areaRuns.Add(areas, area == kNoId ? kNoCompactId : area);
        return true;
    }

    /// An area met while it animates gets its animation after the view.
    void NoteArea(ServerClient& client, AreaId id) {
        WebMapObjs& areas = StateOf(client).areas;
        const Value key = MakeRefValue(id, ValueTag::kArea);
        // Has to be asked before the update, after which the record exists.
        const bool isNew = !areas.Contains(key);
        if (UpdateWebAreaObj(areas, id).Has(kAppearance)) areaChanged = true;
        const Area* area = GetArea(id);
        if (isNew && area && area->animation) AddPendingAnimation(client.map, key);
    }

    // To be called once, after the last cell: Finish settles the run still open in each list
    // before the bytes are copied.
    void AppendTo(NetMsg& message) {
        lookRuns.Finish(looks);
        areaRuns.Finish(areas);
        message.PutBytes(looks.Body());
        message.PutBytes(areas.Body());
    }
};

/// Message 134, of the areas that look different and those that are gone. False when the client went away.
bool SendWebAreas(ClientId index) {
    NetMsg message(MessageType::kAreaAppearance);
    message.PutShort(0);
    uint16_t count = 0;
    std::vector<AreaId> gone;
    bool refreshesVerbs = false;
    for (WebMapObj& record : StateOf(*GetServerClient(index)).areas) {
        if (!GetArea(record.key.datum)) {
            // Only noted here and removed after the loop, as taking records out would disturb the
            // iteration.
            gone.push_back(record.key.datum);
            continue;
        }
        // Read before the test of the look, so an area whose verbs alone changed still has the
        // verb menu refreshed.
        refreshesVerbs |= record.changes.Has(kVerbs);
        if (!record.changes.Has(kAppearance)) continue;
        const AppearanceId appearance = record.appearance->Is(ValueTag::kAppearance) ? record.appearance->datum : kNoId;
        if (!DefineAppearance(index, appearance)) return false;
        message.PutCompactLong(record.key.datum);
        PutCompactId(message, appearance);
        record.changes = {};
        // Areas past the limit keep their marks and go out with a later call.
        if (++count == UINT16_MAX) break;
    }
    std::memcpy(message.MutableBody().data(), &count, sizeof count);
    ServerClient* client = GetServerClient(index);
    WebClientState& state = StateOf(*client);
    if (!gone.empty()) {
        // The list of areas gone has its own count and is left out altogether when it would be
        // empty.
        message.PutShort(static_cast<uint16_t>(std::min<size_t>(gone.size(), UINT16_MAX)));
        for (const AreaId area : gone) {
            message.PutCompactLong(area);
            state.areas.Remove({ValueTag::kArea, area});
        }
    }
    if (refreshesVerbs) state.refreshesVerbs = true;
    if (count == 0 && gone.empty()) return true;
    SendToClient(*client, message.View());
    return GetServerClient(index) != nullptr;
}

// Asks for the two reasons that SendWebAreas has to send: an area that looks different, and one
// that no longer exists.
bool HasAreaChanges(ServerClient& client) {
    return HasWebObjChanges(StateOf(client).areas, kAppearance, kAppearance) ||
           std::ranges::any_of(StateOf(client).areas,
                               [](const WebMapObj& record) { return !GetArea(record.key.datum); });
}

/// Message 250 of the cells inside the sent box that look different now. False when the client went away.
bool SendWebCells(ClientId index) {
    ServerClient* client = GetServerClient(index);
    // Takes the list and leaves an empty one behind, so turfs that change from here on are kept
    // for the next time.
    std::vector<TurfId> turfs = std::exchange(client->map.changedTurfs, {});
    // std::ranges::unique drops only equal neighbours, hence the sort: 9, 4, 9 becomes 4, 9, and
    // each turf is told once.
    std::ranges::sort(turfs);
    turfs.erase(std::ranges::unique(turfs).begin(), turfs.end());
    const MapExtent& extent = world.map.extent;
    // Ids past the last turf of the map as it is now have no cell to tell of.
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
    // New looks of areas go out before the cells that name those areas. This send may drop the
    // client too, so the pointer is fetched again after it.
    if (lists.areaChanged && !SendWebAreas(index)) return false;
    client = GetServerClient(index);
    StateOf(*client).refreshesVerbs = true;
    SendToClient(*client, message.View());
    return GetServerClient(index) != nullptr;
}

/// Message 250 of the objs that left the view. False when the client went away.
bool SendObjsGone(ServerClient& client) {
    NetMsg message(MessageType::kWebCells);
    message.PutByte(ToUnderlying(CellsForm::kObjsGone));
    message.PutShort(0);
    uint16_t count = 0;
    // Uses the entries of `seen` that are marked gone, so it has to run before SendWebMapUpdate
    // compacts the set at the end of the pass.
    for (const IdSet::Entry& entry : client.view.seen.objs.Entries()) {
        if (!entry.IsGone() || count == UINT16_MAX) continue;
        message.PutCompactLong(entry.id);
        ++count;
    }
    if (count == 0) return true;
    // The count stands behind the byte that tells the form, hence the offset of 1.
    std::memcpy(message.MutableBody().data() + 1, &count, sizeof count);
    const ClientId index = client.index;
    SendToClient(client, message.View());
    return GetServerClient(index) != nullptr;
}

void PutBox(NetMsg& message, const std::optional<CellBox>& box, int level) {
    // An absent box is a single zero, with no width or height after it.
    if (!box || box->IsEmpty()) return message.PutLong(0);
    const TurfId corner = world.map.extent.IdOf({box->x, box->y, level});
    message.PutLong(PackedWebRef(MakeTurfValue(corner)));
    message.PutShort(static_cast<uint16_t>(box->width));
    message.PutShort(static_cast<uint16_t>(box->height));
}

enum class BoxResult { kUnchanged, kMoved, kGone };

/// Messages 250 of the objs gone, 134 and 249, when the box around the centre is not the one sent.
BoxResult SendWebViewRect(ServerClient& client, TurfPoint centre) {
    const ClientId index = client.index;
    const MapExtent& extent = world.map.extent;
    ClientMapState& map = client.map;
    const CellBox box = KeptWindow(client, centre).OnMap(extent.MaxX(), extent.MaxY());
    // The earlier box counts only on the same level and when no resend was asked for. Otherwise
    // there is no box to build on, and the whole new one is sent.
    const bool hadBox = map.sentCentre && map.sentCentre->z == centre.z && !map.mustResendWindow;
    const std::optional<CellBox> before = hadBox ? std::optional(map.sentWindow) : std::nullopt;
    // The centre can move while the box does not, as on a small map that the kept window covers
    // entirely. The centre is still noted, since IsNearSentCentre measures from it.
    if (before && *before == box) {
        map.sentCentre = centre;
        return BoxResult::kUnchanged;
    }
    if (!SendObjsGone(client)) return BoxResult::kGone;

    NetMsg message(MessageType::kWebViewRect);
    // Both boxes are told, the earlier one first, because the cells that they share are not sent
    // again.
    PutBox(message, before, centre.z);
    PutBox(message, box, centre.z);
    CellLists lists;
    bool failed = false;
    // If the box goes from columns 1 to 10 to columns 4 to 13 with its rows unchanged, only the
    // cells of columns 11 to 13 are written.
    ForEachNewCell(box, before, [&](int x, int y) {
        // The walk goes on after a failure, so the cells that remain are passed over here.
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
    // Looks through all the area records and not only those of the cells just added, so areas that
    // changed or vanished elsewhere go out as well.
    if (HasAreaChanges(*found) && !SendWebAreas(index)) return BoxResult::kGone;
    found = GetServerClient(index);
    found->map.sentWindow = box;
    found->map.sentCentre = centre;
    found->map.mustResendWindow = false;
    StateOf(*found).refreshesVerbs = true;
    SendToClient(*found, message.View());
    if (!(found = GetServerClient(index))) return BoxResult::kGone;
    // Cells shared with the earlier box were not written above. Those among them that changed go
    // out now, when the browser has the new box.
    if (!found->map.changedTurfs.empty() && !SendWebCells(index)) return BoxResult::kGone;
    return BoxResult::kMoved;
}

/// Whether the centre lies where the sent box still holds what the client keeps around its view.
bool IsNearSentCentre(const ServerClient& client, TurfPoint centre) {
    const ClientMapState& map = client.map;
    // The distance is measured on each axis by itself. A flagged view box gives no even at the
    // very same centre, which makes SendWebMapUpdate send the geometry and look at the box again.
    return map.sentCentre && map.sentCentre->z == centre.z && !map.mustResendWindow &&
           std::abs(centre.x - map.sentCentre->x) <= kBufferedTiles &&
           std::abs(centre.y - map.sentCentre->y) <= kBufferedTiles && !client.updateFlags.Has(ClientUpdate::kViewBox);
}

// Verbs.

/// Message 210 of the verbs that the appearances shown offer, when they may have changed.
bool RefreshWebVerbs(ServerClient& client) {
    WebClientState& state = StateOf(client);
    if (!state.refreshesVerbs) return true;
    state.refreshesVerbs = false;
    // A set, because many objects may offer the same verb, and the menu holds it once.
    std::set<ProcId> offered;
    const auto offer = [&offered](const OwnedValue& appearance) {
        const PooledAppearance* look = GetAppearance(IdIfType(appearance.Get(), ValueTag::kAppearance));
        if (!look) return;
        for (const uint32_t proc : IdArrayItems(look->verbs)) offered.insert(proc);
    };
    for (const WebMapObjs* records : {&state.objects, &state.areas}) {
        for (const WebMapObj& record : *records) offer(record.appearance);
    }
    for (const WebScreenObj& record : state.screens) offer(record.appearance);
    // The mob's own verbs are read from its appearance directly, so they count even when it has no
    // record.
    if (const Mob* mob = client.GetMobRecord()) {
        const PooledAppearance* own = GetAppearance(mob->appearance);
        if (own) {
            for (const uint32_t proc : IdArrayItems(own->verbs)) offered.insert(proc);
        }
    }

    NetMsg message(MessageType::kWebVerbMenu);
    message.PutByte(kVerbList);
    message.PutShort(0);
    uint16_t count = 0;
    for (const ProcId proc : state.sentVerbs) {
        if (offered.contains(proc)) continue;
        message.PutCompactLong(proc);
        message.PutByte(ToUnderlying(VerbState::kGone));
        ++count;
    }
    // A verb told as gone is forgotten here, so that it is described in full if it is offered
    // again.
    std::erase_if(state.sentVerbs, [&](ProcId proc) { return !offered.contains(proc); });
    for (const ProcId id : offered) {
        if (!state.sentVerbs.insert(id).second || count == UINT16_MAX) continue;
        const Proc* proc = GetProcRecord(id);
        const std::string_view name = proc ? StringText(proc->name) : std::string_view();
        message.PutCompactLong(id);
        ++count;
        // Hidden verbs, names that begin with a dot and ids without a proc are told as gone. They
        // stay in sentVerbs all the same, so this is told once and not with each refresh.
        if (!proc || proc->flags.Has(ProcFlag::kHidden) || name.starts_with('.')) {
            message.PutByte(ToUnderlying(VerbState::kGone));
            continue;
        }
        message.PutByte(ToUnderlying(VerbState::kDescribed));
        message.PutLongString(name);
        message.PutLongString(StringText(proc->desc));
        message.PutLongString(StringText(proc->category));
        message.PutShort(static_cast<uint16_t>(proc->flags.Bits()));
        const std::span<const uint32_t> words = IdArrayItems(proc->arguments);
        // The number of arguments is a single byte, so those past the 255th are left off.
        const size_t arguments = std::min<size_t>(CountProcArguments(words), UINT8_MAX);
        message.PutByte(static_cast<uint8_t>(arguments));
        for (size_t index = 0; index < arguments; ++index) {
            const ProcArgument argument = DecodeProcArgument(words, index);
            message.PutLong(argument.types.Bits());
            message.PutByte(static_cast<uint8_t>(argument.source));
            message.PutByte(argument.range);
        }
    }
    if (count == 0) return true;
    std::memcpy(message.MutableBody().data() + 1, &count, sizeof count);
    const ClientId index = client.index;
    SendToClient(client, message.View());
    return GetServerClient(index) != nullptr;
}

}  // namespace

// Writes an id when it first comes and then counts its repeats in one byte, which holds the
// repeats less one. For 7, 7, 7 it writes 7, then the marker and 0, then raises that 0 to 1. At
// kLongestRun repeats the id is written anew and a new run can begin. The count is taken to be the
// last byte of the message, so nothing else may be written to it between calls.
void RunLengthList::Add(NetMsg& message, uint32_t id) {
    if (id == last && repeats != kLongestRun) {
        if (repeats == 0) {
            message.PutCompactLong(kRunMarker);
            message.PutByte(0);
        } else {
            message.MutableBody().back() = static_cast<uint8_t>(repeats);
        }
        ++repeats;
        return;
    }
    Finish(message);
    message.PutCompactLong(id);
    last = id;
    repeats = 0;
}

// Ends the current run. A single repeat is turned back into a plain id: for 7, 7, 9 the marker and
// its byte are cut off and 7 is written before the 9 follows. Longer runs are complete already.
// kMarkerBytes has to match what Add writes for the marker and the count together.
void RunLengthList::Finish(NetMsg& message) {
    if (repeats != 1) return;
    message.Resize(message.Length() - kMarkerBytes);
    message.PutCompactLong(last);
    repeats = 0;
}

void SendWebMapUpdate(ServerClient& client) {
    if (!WebStateOf(client)) return;
    const ClientId index = client.index;
    // A map of another size holds none of the cells sent before.
    const MapExtent& extent = world.map.extent;
    const std::array<uint16_t, 3> mapSize{static_cast<uint16_t>(extent.MaxX()), static_cast<uint16_t>(extent.MaxY()),
                                          static_cast<uint16_t>(extent.MaxZ())};
    if (std::exchange(client.map.sentMapSize, mapSize) != mapSize) client.map.mustResendWindow = true;
    PrepareClientView(client);
    client.view.seen.Compact();
    ServerClient* found = &client;
    bool moved = false;
    if (const std::optional<TurfPoint> centre = GetViewCentre(client)) {
        ClientViewScan(client, *centre);
        if (IsNearSentCentre(client, *centre)) {
            // Close to the sent centre the box stays as it is, and only cells noted as changed are
            // sent.
            if (!client.map.changedTurfs.empty() && !SendWebCells(index)) return;
        } else {
            // The geometry goes out before the box. It may cost the client, so the pointer is
            // fetched anew before SendWebViewRect uses it.
            if (client.updateFlags.Has(ClientUpdate::kViewBox)) SendWebMapGeometry(client);
            if (!(found = GetServerClient(index))) return;
            const BoxResult box = SendWebViewRect(*found, *centre);
            if (box == BoxResult::kGone) return;
            moved = box == BoxResult::kMoved;
        }
        if (!(found = GetServerClient(index))) return;
    }
    // Without a centre the pass comes straight here: the box and the noted cells stay untouched,
    // and the view alone is told.
    if (!SendWebView(*found, moved)) return;

    found = GetServerClient(index);
    // Animations name their objects by reference, so they wait until the view has introduced those
    // objects.
    if (!SendPendingAnimations(*found)) return;
    found = GetServerClient(index);
    found->view.seen.Compact();
    RefreshWebVerbs(*found);
}

void SendWebScreenObjects(ServerClient& client) {
    WebClientState* state = WebStateOf(client);
    if (!state) return;
    client.updateFlags.Clear(ClientUpdate::kScreen);
    // The same rule as in ScanWebObjectsInView: a record not met below has left the screen, and an
    // appearance change that has not gone out keeps its mark.
    SetWebScreenObjChanges(state->screens, {}, WebObjChanges::FromBits(0xFFFF).Without(kAppearance));
    for (const ValueBag::Item& item : client.screen.Items()) {
        const WebObjChanges changes = UpdateWebScreenObj(state->screens, item.key);
        const Movable* movable = GetMovable(item.key);
        // Put aside in the client's map state; SendWebMapUpdate sends what is pending there.
        if (changes.Has(kIdentity) && movable && movable->animation) AddPendingAnimation(client.map, item.key);
    }

    const ClientId index = client.index;
    NetMsg message(MessageType::kScreenObjects);
    message.PutShort(0);
    uint16_t count = 0;
    for (size_t place = 0; place < state->screens.Size() && count < UINT16_MAX;) {
        WebScreenObj& record = state->screens[place];
        if (!record.changes.Has(kRefreshed)) {
            message.PutByte(ToUnderlying(EntryKind::kLeft));
            message.PutLong(PackedWebRef(record.key));
            place = state->screens.RemoveAt(place);
            // No verbs are sent from here. The flag waits for RefreshWebVerbs, which runs at the
            // end of a map update.
            state->refreshesVerbs = true;
            ++count;
            continue;
        }
        // Only a new look or new verbs make an entry. If the verbs alone changed, the entry is
        // kind 2 and the reference, without an appearance.
        if (!record.changes.Has({kAppearance, kVerbs})) {
            ++place;
            continue;
        }
        uint16_t kind = ToUnderlying(record.changes.Has(kIdentity) ? EntryKind::kNew : EntryKind::kChanged);
        const AppearanceId appearance = IdIfType(record.appearance.Get(), ValueTag::kAppearance);
        if (record.changes.Has(kAppearance)) kind |= ToUnderlying(EntryKind::kAppearance);
        if (record.changes.Has(kVerbs)) state->refreshesVerbs = true;
        // `kind` has taken over the mark by now, so it can be cleared before the send.
        record.changes.Clear(kAppearance);
        if (kind & ToUnderlying(EntryKind::kAppearance)) {
            ServerClient* present = DefineAppearance(index, appearance);
            if (!present) return;
            // The state is fetched again through the client that is present after the send.
            state = WebStateOf(*present);
        }
        // The kind fits in a byte because kAppearance is the only field bit used here: a new
        // object with its look is 1 | 0x8 = 9.
        message.PutByte(static_cast<uint8_t>(kind));
        message.PutLong(PackedWebRef(record.key));
        if (kind & ToUnderlying(EntryKind::kAppearance)) PutCompactId(message, appearance);
        ++place;
        ++count;
    }
    if (count == 0) return;
    std::memcpy(message.MutableBody().data(), &count, sizeof count);
    SendToClient(*GetServerClient(index), message.View());
}

void SendWebAnimation(ServerClient& client, Value atom, const AnimationStep* first, bool replaces) {
    const ClientId index = client.index;
    // The appearances of all steps are defined before the message is begun, so a lost client ends
    // the function with nothing half written. A null `first` has no steps and defines nothing.
    for (const AnimationStep* step = first; step; step = step->next.get()) {
        for (const AppearanceId appearance : {step->startAppearance, step->endAppearance}) {
            if (!DefineAppearance(index, appearance)) return;
        }
    }
    const float now = world.time;
    NetMsg message(MessageType::kAnimationSteps);
    message.PutLong(PackedWebRef(atom));
    // Times are told relative to now: a start at 97 when the time is 100 goes out as -3. The
    // signed cast has to come first, because turning a negative float straight into an unsigned
    // integer is undefined in C++.
    message.PutLong(first ? static_cast<uint32_t>(static_cast<int32_t>(first->startTime - now)) : 0);
    message.PutByte(replaces ? 1 : 0);
    message.PutShort(first ? static_cast<uint16_t>(first->loop) : 0);
    const size_t countAt = message.Length();
    message.PutShort(0);
    uint16_t count = 0;
    // With a null `first` the loop does not run, and the message goes out with a count of 0.
    for (const AnimationStep* step = first; step && count < UINT16_MAX; step = step->next.get(), ++count) {
        PutCompactId(message, step->startAppearance);
        PutCompactId(message, step->endAppearance);
        PutFloatBits(message, step->duration);
        message.PutLong(static_cast<uint32_t>(step->loop));
        message.PutByte(step->easing);
        const auto flags = static_cast<uint8_t>(step->flags.Bits() & 0xFF);
        message.PutByte(flags);
        // A parallel step brings its own start time, again relative to now. For the others only
        // the duration is told.
        if (step->flags.Has(AnimationFlag::kParallel)) {
            message.PutLong(static_cast<uint32_t>(static_cast<int32_t>(step->startTime - now)));
        }
    }
    std::memcpy(message.MutableBody().data() + countAt, &count, sizeof count);
    if (ServerClient* present = GetServerClient(index)) SendToClient(*present, message.View());
}

}  // namespace orvak::server
