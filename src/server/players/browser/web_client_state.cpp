/*
 * Compares the present state of areas, movables and screen objects with the records kept for a
 * browser client, and gathers the differences as change flags in those records. An update call
 * finds or makes the record through the hash index, and for an area or movable builds a candidate
 * from which Refresh copies what differs. The updates only add flags, so a returned set can also
 * hold changes from earlier calls until SetWebObjChanges or its screen counterpart clears them.
 * WebStateOf makes the state that holds all this, while expiry removes entries from it so that
 * they count as unsent.
 */
#include "server/players/browser/web_client_state.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/tables/web_images.h"
#include "server/model/world/world.h"
#include "server/players/browser/html_page_table.h"
#include "server/players/clients/client_table.h"

namespace orvak::server {
namespace {

/// What a browser draws differently, in one byte: bit 0 opaque, bits 1 to 3 the luminosity, bits 4 to 7 the blend
/// mode.
constexpr AppearanceFlags kDisplayFlags{AppearanceFlag::kOpaque, AppearanceFlag::kLuminosityField};
constexpr uint8_t kDisplayOpaque = 0x1;
constexpr int kDisplayLuminosityShift = 1;
constexpr int kDisplayBlendShift = 4;
// Cuts the blend mode to the four bits left for it, so that a mode of 17 is kept as 1.
constexpr uint8_t kDisplayBlendBits = 0xF;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the
// narrowing, so 40000 gives 32767 instead of wrapping to a negative number.
int16_t RoundToShort(float number) {
    return static_cast<int16_t>(std::clamp(std::lround(number), long{INT16_MIN}, long{INT16_MAX}));
}

// An appearance that is not found gives 0, the same as one that is not opaque and has neither
// luminosity nor blend mode. Callers read 0 as nothing special to draw.
uint8_t DisplayModeOf(AppearanceId id) {
    const PooledAppearance* appearance = GetAppearance(id);
    if (!appearance) return 0;
    const AppearanceFlags flags = appearance->flags;
    if ((flags & kDisplayFlags).IsEmpty() && appearance->blendMode == 0) return 0;
    const uint32_t luminosity = GetField(flags, AppearanceFlag::kLuminosityField);
    const uint32_t blend = appearance->blendMode & kDisplayBlendBits;
    // An opaque appearance with luminosity 2 and blend mode 3 gives 1 | 4 | 48, which is 53.
    return static_cast<uint8_t>((flags.Has(AppearanceFlag::kOpaque) ? kDisplayOpaque : 0) |
                                luminosity << kDisplayLuminosityShift | blend << kDisplayBlendShift);
}

IdArrayId VerbsOf(AppearanceId id) {
    const PooledAppearance* appearance = GetAppearance(id);
    return appearance ? appearance->verbs : kNoId;
}

// A null value gives kNoId, so a record that has never held an appearance differs from any real
// one.
AppearanceId AppearanceIdOf(const OwnedValue& held) {
    return held->Is(ValueTag::kAppearance) ? held->datum : kNoId;
}

/// Brings `record` to what `candidate` shows with the appearance, and notes what differs.
void Refresh(WebMapObj& record, const WebMapObj& candidate, AppearanceId appearance) {
    using enum WebObjChange;
    // A reference into the record: flags from earlier calls stay set and the new ones join them.
    WebObjChanges& changes = record.changes;
    // Set even when nothing differs, which tells the records reached since the flag was last
    // cleared from those that were not.
    changes.Set(kRefreshed);
    record.key = candidate.key;
    // The same key with another serial is a different movable, so the fields below return to their
    // starting values and the later comparisons raise flags against those, not against the former
    // holder's. A new record of a movable normally enters here too, as it starts with kNoIdentity.
    // Areas have kNoIdentity on both sides and skip this.
    if (record.identity != candidate.identity) {
        changes.Set({kIdentity, kAppearance, kResend});
        if (record.displayMode != 0 || candidate.displayMode != 0) changes.Set(kDisplayMode);
        record.identity = candidate.identity;
        record.pixelOffsets = {};
        record.stepX = record.stepY = 0;
        // The starting step size is the tile's icon width, not 0: with a width of 32, a movable
        // that steps by 32 raises no kStep, while one that steps by 8 does.
        record.stepSize = static_cast<float>(world.tile.iconWidth);
        record.bounds = {};
        record.extraMode = WebMapObj::kNoExtraMode;
    }
    // Read before the mode is replaced further down, so it tells how the object was last shown. A
    // move or new offset of an object with a display mode must flag that mode again, even if the
    // mode is unchanged.
    const bool isDisplayed = record.displayMode != 0;
    if (record.location != candidate.location) {
        record.location = candidate.location;
        changes.Set(kLocation);
        if (isDisplayed) changes.Set(kDisplayMode);
    }
    // A candidate with kNoExtraMode states no opinion, so the record keeps the extra mode it has.
    if (candidate.extraMode != WebMapObj::kNoExtraMode && candidate.extraMode != record.extraMode) {
        record.extraMode = candidate.extraMode;
        changes.Set(kExtraMode);
    }
    if (!(record.pixelOffsets == candidate.pixelOffsets)) {
        record.pixelOffsets = candidate.pixelOffsets;
        changes.Set(kPixelOffsets);
        if (isDisplayed) changes.Set(kDisplayMode);
    }
    if (record.stepX != candidate.stepX || record.stepY != candidate.stepY || record.stepSize != candidate.stepSize) {
        record.stepX = candidate.stepX, record.stepY = candidate.stepY, record.stepSize = candidate.stepSize;
        changes.Set(kStep);
    }
    if (!(record.bounds == candidate.bounds)) {
        record.bounds = candidate.bounds;
        changes.Set(kBounds);
    }
    if (record.visualStamp != candidate.visualStamp) {
        record.visualStamp = candidate.visualStamp;
        changes.Set(kVisualContents);
    }
    if (record.verbs != candidate.verbs) {
        record.verbs = candidate.verbs;
        changes.Set(kVerbs);
    }
    if (record.displayMode != candidate.displayMode) {
        record.displayMode = candidate.displayMode;
        changes.Set(kDisplayMode);
    }
    // The appearance is compared by its id and comes apart from the candidate, whose own
    // appearance field stays null.
    if (AppearanceIdOf(record.appearance) != appearance) {
        record.appearance = OwnedValue(MakeAppearanceValue(appearance));
        changes.Set({kAppearance, kResend});
    }
}

// Leaves changeStamp alone, so it suits records that are compared in full each time, as areas are.
WebObjChanges Store(WebMapObjs& records, const WebMapObj& candidate, AppearanceId appearance) {
    bool isNew = false;
    WebMapObj& record = records.FindOrAdd(candidate.key, isNew);
    Refresh(record, candidate, appearance);
    return record.changes;
}

// Gathers all that Refresh compares except the appearance, which the caller passes beside it. The
// changeStamp is also left out, since the caller sets it once the comparison is done.
WebMapObj CandidateOf(const Movable& movable, uint8_t extraMode) {
    WebMapObj candidate;
    candidate.key = movable.self;
    candidate.identity = movable.serial;
    candidate.location = movable.loc;
    candidate.stepX = RoundToShort(movable.stepX);
    candidate.stepY = RoundToShort(movable.stepY);
    candidate.stepSize = movable.stepSize;
    candidate.bounds = movable.bounds;
    candidate.pixelOffsets = movable.pixelOffsets;
    // Without visual contents the stamp is 0, which equals that of a new record and raises no
    // flag.
    candidate.visualStamp = movable.visual ? movable.visual->changeStamp : 0;
    candidate.displayMode = DisplayModeOf(movable.appearance);
    candidate.verbs = VerbsOf(movable.appearance);
    candidate.extraMode = extraMode;
    return candidate;
}

}  // namespace

// Masking works as a remainder only because the slot count is a power of two, and it must not be
// 0. The shift matters: the tag sits in the upper half of the key and cannot affect the low 32
// bits of the product, so without it an obj and a mob with the same datum would share a home.
size_t WebObjIndex::HomeOf(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 32) & (slots.size() - 1);
}

// Gives the slot that holds the key, or else the empty slot where it would go. The probe ends
// because at least half of the slots are empty; the table itself must not be empty.
size_t WebObjIndex::SlotOf(uint64_t key) const {
    size_t slot = HomeOf(key);
    while (slots[slot].key != key && slots[slot].key != kEmpty) slot = (slot + 1) & (slots.size() - 1);
    return slot;
}

std::optional<uint32_t> WebObjIndex::Find(uint64_t key) const {
    if (slots.empty()) return std::nullopt;
    const Slot& slot = slots[SlotOf(key)];
    return slot.key == key ? std::optional(slot.position) : std::nullopt;
}

uint32_t WebObjIndex::FindOrAdd(uint64_t key, uint32_t position, bool& isNew) {
    // Growing comes before the search, since it moves every entry. The first key makes 16 slots,
    // eight keys fit in them, and a call with eight already held doubles them to 32.
    if ((used + 1) * 2 > slots.size()) Grow();
    Slot& slot = slots[SlotOf(key)];
    isNew = slot.key != key;
    if (isNew) {
        slot = {key, position};
        ++used;
    }
    return slot.position;
}

void WebObjIndex::Move(uint64_t key, uint32_t position) {
    slots[SlotOf(key)].position = position;
}

// Leaves no marker for a removed key. Probes stop at the first empty slot, so a gap inside a run
// would hide the entries behind it, and the run is closed up instead.
void WebObjIndex::Erase(uint64_t key) {
    if (slots.empty()) return;
    const size_t mask = slots.size() - 1;
    size_t hole = SlotOf(key);
    if (slots[hole].key != key) return;
    // Each later entry of the run moves back into the hole unless its home lies between the hole and itself.
    for (size_t next = (hole + 1) & mask; slots[next].key != kEmpty; next = (next + 1) & mask) {
        const size_t home = HomeOf(slots[next].key);
        // The second form is for a run that wraps past the end. With 16 slots and homes 14, 15 and
        // 14 in slots 14, 15 and 0, erasing the first leaves slot 15 alone, moves the entry of
        // slot 0 to slot 14, and empties slot 0.
        const bool staysPut = hole < next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (staysPut) continue;
        slots[hole] = slots[next];
        hole = next;
    }
    slots[hole] = {};
    --used;
}

// Dropping the slots is fine for later calls: Find and Erase check for an empty table, and the
// next FindOrAdd grows it again.
void WebObjIndex::Clear() {
    slots.clear();
    used = 0;
}

void WebObjIndex::Grow() {
    // The new slots are in place before the loop, so SlotOf probes the larger table. Positions
    // cannot be copied slot for slot, because the mask takes part in each home. The count in
    // `used` stays as it was.
    std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(std::max<size_t>(slots.size() * 2, 16)));
    for (const Slot& slot : old) {
        if (slot.key != kEmpty) slots[SlotOf(slot.key)] = slot;
    }
}

void WebClientState::Clear() {
    areas.Clear();
    objects.Clear();
    screens.Clear();
    sentAppearances.clear();
    sentIcons.clear();
    sentPanels.clear();
    builtPanels.clear();
    // An index into builtPanels, so it goes back to 0 along with them.
    builtPanel = 0;
    sentClientIcon.reset();
    verbsOfClientAppearance = kNoId;
    sentView = {};
    sentVerbs.clear();
}

void WebClientStateDeleter::operator()(WebClientState* state) const {
    delete state;
}

void VisitWebStateValues(WebClientState& state, ValueVisitor& visitor) {
    // Both lists hold values of their own, so a deletion has to look through the panels being
    // written as well as those sent.
    for (std::vector<WebClientState::StatPanel>* panels : {&state.sentPanels, &state.builtPanels}) {
        for (WebClientState::StatPanel& panel : *panels) {
            for (std::array<OwnedValue, 3>& row : panel.rows) {
                for (OwnedValue& cell : row) visitor(cell.Slot());
            }
        }
    }
}

WebClientState* WebStateOf(ServerClient& client) {
    if (!client.kindBits.Has(ConnectionKind::kWeb)) return nullptr;
    if (!client.webState) client.webState.reset(new WebClientState());
    return client.webState.get();
}

// Identity, location, offsets, step and bounds keep their defaults in both candidate and record,
// so only the display mode, verbs and appearance of an area can raise a flag besides kRefreshed.
WebObjChanges UpdateWebAreaObj(WebMapObjs& records, AreaId id) {
    const Area* area = GetArea(id);
    if (!area) return {};
    WebMapObj candidate;
    candidate.key = {ValueTag::kArea, id};
    candidate.displayMode = DisplayModeOf(area->appearance);
    candidate.verbs = VerbsOf(area->appearance);
    return Store(records, candidate, area->appearance);
}

WebObjChanges UpdateWebMapObj(WebMapObjs& records, Value value) {
    const Movable* movable = GetMovable(value);
    return movable ? UpdateWebMapObjFrom(records, *movable, WebMapObj::kNoExtraMode) : WebObjChanges();
}

WebObjChanges UpdateWebMapObjFrom(WebMapObjs& records, const Movable& movable, uint8_t extraMode) {
    bool isNew = false;
    // The reference points into a vector and holds only until another record is added or removed.
    WebMapObj& record = records.FindOrAdd(movable.self, isNew);
    // What has not changed since it was last compared needs no candidate.
    const bool isSameMode = extraMode == WebMapObj::kNoExtraMode || extraMode == record.extraMode;
    // The counter alone is not enough: a new record's stamp of 0 could equal it, and another
    // movable under the same key could have the same count. The extra mode comes from the caller,
    // so it is checked separately.
    if (!isNew && record.changeStamp == movable.changeCounter && record.identity == movable.serial && isSameMode) {
        record.changes.Set(WebObjChange::kRefreshed);
        return record.changes;
    }
    Refresh(record, CandidateOf(movable, extraMode), movable.appearance);
    // Stored after the comparison, so the next call with the same counter can take the short way.
    record.changeStamp = movable.changeCounter;
    return record.changes;
}

// Compares only identity, verbs and appearance, and does so on every call, as a screen record has
// no change stamp to skip by.
WebObjChanges UpdateWebScreenObj(WebScreenObjs& records, Value object) {
    const Movable* movable = GetMovable(object);
    if (!movable) return {};
    using enum WebObjChange;
    bool isNew = false;
    WebScreenObj& record = records.FindOrAdd(object, isNew);
    record.changes.Set(kRefreshed);
    record.key = object;
    if (record.identity != movable->serial) {
        record.identity = movable->serial;
        record.changes.Set({kIdentity, kAppearance, kResend});
    }
    if (record.verbs != VerbsOf(movable->appearance)) {
        record.verbs = VerbsOf(movable->appearance);
        record.changes.Set(kVerbs);
    }
    if (AppearanceIdOf(record.appearance) != movable->appearance) {
        record.appearance = OwnedValue(MakeAppearanceValue(movable->appearance));
        record.changes.Set({kAppearance, kResend});
    }
    return record.changes;
}

void SetWebObjChanges(WebMapObjs& records, WebObjChanges set, WebObjChanges clear) {
    // Clearing comes last, so a flag in both sets ends up cleared.
    for (WebMapObj& record : records) record.changes = (record.changes | set).Without(clear);
}

void SetWebScreenObjChanges(WebScreenObjs& records, WebObjChanges set, WebObjChanges clear) {
    for (WebScreenObj& record : records) record.changes = (record.changes | set).Without(clear);
}

// The bits under the mask must match exactly. A mask of kRefreshed with an empty value finds a
// record that was not refreshed; with no records the answer is false.
bool HasWebObjChanges(const WebMapObjs& records, WebObjChanges mask, WebObjChanges value) {
    return std::ranges::any_of(records, [&](const WebMapObj& record) { return (record.changes & mask) == value; });
}

bool WebClientKnowsObject(ClientId index, Value object) {
    ServerClient* client = GetServerClient(index);
    WebClientState* state = client ? WebStateOf(*client) : nullptr;
    if (!state) return false;
    switch (object.tag) {
        // Turfs have no records, so they are judged by the view: either inside the window on the
        // level being viewed, or among the turfs already seen.
        case ValueTag::kTurf: {
            const TurfPoint point = world.map.extent.PointOf(object.datum);
            const bool inView = world.map.extent.Contains(point) && point.z == client->view.level &&
                                client->view.window.Contains(point.x, point.y);
            return inView || client->view.seen.turfs.Contains(object.datum);
        }
        case ValueTag::kObj: return state->objects.Contains(object) || client->view.seen.objs.Contains(object.datum);
        case ValueTag::kMob: return state->objects.Contains(object) || client->view.seen.mobs.Contains(object.datum);
        case ValueTag::kArea: return state->areas.Contains(object);
        // A browser knows no client but its own.
        case ValueTag::kClient: return object.datum == index;
        case ValueTag::kImage: return client->images.Contains(object);
        default: return false;
    }
}

void ForgetClientResource(ServerClient& client, ResourceId resource) {
    // Reads the pointer directly, since making a state just to erase from it would be pointless.
    if (client.webState) client.webState->sentIcons.erase(resource);
}

void ExpireWebImages() {
    ExpireWebImages(static_cast<uint32_t>(std::time(nullptr)));
}

void ExpireWebImages(uint32_t now) {
    WebImagePool& pool = WebImages();
    for (const uint32_t id : pool.RenewedRecords()) {
        const WebImageRecord* record = pool.Find(id);
        // A time ahead of now is not due; the difference is taken in 32 bits, as the times are kept.
        if (!record || static_cast<int32_t>(now - record->created) <= static_cast<int32_t>(kWebImageRenewal)) continue;
        const ResourceId resource = record->resource;
        ForEachClient([resource](ServerClient& client) { ForgetClientResource(client, resource); });
        // Looks the record up again after the walk over the clients instead of relying on the
        // earlier pointer, and moves its time on so that the next call does not take it again at
        // once.
        if (WebImageRecord* still = pool.Find(id); still && still->renews) still->created = now + kWebImageRenewal;
    }
    WebPages().ExpireUnusedSince(now, kPageLifetime);
    SentOutputTexts().ExpireUnusedSince(now, kSentTextLifetime);
}

}  // namespace orvak::server
