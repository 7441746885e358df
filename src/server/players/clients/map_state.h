#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/protocol/cell_runs.h"
#include "net/protocol/message_codec.h"
#include "server/model/values/owned_value.h"
#include "server/model/world/object_records.h"
#include "server/model/world/turf_map.h"
#include "utils/containers/flags.h"
#include "utils/geometry/points.h"

// What a client has been told of the map, so that each update sends only what changed since.

namespace orvak::server {

/// What changed about an object since a client last heard of it.
enum class RecordChange : uint16_t {
    kDir = 0x1,
    kLoc = 0x2,
    kNext = 0x4,
    kAppearance = 0x8,
    kSeen = 0x10,     ///< Met in this pass.
    kPending = 0x20,  ///< Not yet sent: set when the record is made, cleared by the first batch that places it.
    kOffsets = 0x40,
    kBounds = 0x80,
    kSteps = 0x100,
    kVisContents = 0x400,
    kParticles = 0x800,
};
using RecordChanges = Flags<RecordChange>;

inline constexpr RecordChanges kEveryRecordChange{
    RecordChange::kDir,        RecordChange::kLoc,         RecordChange::kNext,
    RecordChange::kAppearance, RecordChange::kOffsets,     RecordChange::kBounds,
    RecordChange::kSteps,      RecordChange::kVisContents, RecordChange::kParticles};

/// An obj or mob as a client knows it.
struct ObjectRecord {
    uint32_t id = kNoId;
    uint16_t serial = 0;
    uint16_t stamp = 0;  ///< The movable's change counter when it was last compared.
    uint32_t appearance = kNoId;
    uint32_t next = kNoId;
    Value loc;  ///< Holds no reference: it is only compared.
    PixelOffsets offsets;
    int16_t boundX = 0;
    int16_t boundY = 0;
    uint16_t boundWidth = 0;
    uint16_t boundHeight = 0;
    int16_t stepX = 0;
    int16_t stepY = 0;
    float stepSize = 0;
    uint8_t dir = 0;
    uint16_t visStamp = 0;
    uint32_t particles = kNoId;
    uint16_t particlesStamp = 0;
    RecordChanges changes;
};

/// Records in rising order of id, in one flat array.
template <typename Record>
class RecordTree {
public:
    Record* Find(uint32_t id) {
        auto found = std::ranges::lower_bound(records, id, {}, &Record::id);
        return found != records.end() && found->id == id ? &*found : nullptr;
    }
    const Record* Find(uint32_t id) const { return const_cast<RecordTree*>(this)->Find(id); }

    /// A new record has only its id. `isNew` says which.
    Record& FindOrAdd(uint32_t id, bool& isNew) {
        auto found = std::ranges::lower_bound(records, id, {}, &Record::id);
        isNew = found == records.end() || found->id != id;
        if (isNew) found = records.insert(found, Record{.id = id});
        return *found;
    }

    template <typename Test>
    void RemoveIf(Test test) {
        std::erase_if(records, test);
    }

    void Clear() { records.clear(); }
    bool IsEmpty() const { return records.empty(); }

    std::vector<Record> records;
};

using ObjectTree = RecordTree<ObjectRecord>;

struct AreaRecord {
    uint32_t id = kNoId;
    uint32_t appearance = kNoId;
    bool isChanged = false;  ///< Its appearance must be sent.
    bool isSeen = true;      ///< The client has met it since it last left the map.
};

/// A turf whose visual contents the client has been sent.
struct NotableTurf {
    uint32_t id = kNoId;
    uint32_t appearance = kNoId;
    uint16_t visStamp = 0;
    bool isSeen = false;
    bool isChanged = false;
};

/// An entry of a list of objects that the client holds apart from the map: what its mob holds, or what stands beside
/// it in the container that it looks from.
struct HeldObject {
    uint32_t id = kNoId;
    uint32_t appearance = kNoId;
    bool isChanged = true;
    bool isPresent = true;
};

/// Something that the next update must describe, though the client may not see it on the map.
struct PendingReference {
    ValueTag kind = ValueTag::kNull;
    uint32_t id = kNoId;
    friend bool operator==(PendingReference, PendingReference) = default;
};

/// The eye as message 7 or 33 last told it.
struct SentEye {
    static constexpr int16_t kNone = 0x7FFF;

    int16_t sightX = kNone;
    int16_t sightY = kNone;
    int16_t centreX = kNone;
    int16_t centreY = kNone;
    int16_t cornerX = kNone;
    int16_t cornerY = kNone;
    uint16_t objCornerX = kNoId;  ///< As message 8 last told it.
    uint16_t objCornerY = kNoId;
    uint32_t sight = 0;
    uint8_t seeInDark = 0;
    uint8_t seeInvisible = 0;
    bool mustResendSight = true;
    bool mustResendSeeInDark = true;
    bool mustResendSeeInvisible = true;
    Value area;  ///< What message 7 or 33 last named as the client's area. No reference.
    uint32_t areaAppearance = kNoId;
    std::array<float, 2> viewFloats{};
};

/// The part of a client's record that the map pass keeps.
struct ClientMapState {
    std::array<uint16_t, 3> sentMapSize{};

    /// Where the last window stood, and what it held of the map.
    std::optional<TurfPoint> sentCentre;
    CellBox sentWindow;
    bool mustResendWindow = true;
    /// A turf beyond the window that an older client draws has changed: the window and those turfs go again.
    bool mustResendFarTurfs = false;
    bool mustResendAreas = false;
    /// Turfs outside the window whose drawing reaches into the view, as the client was last told of them.
    std::vector<TurfId> farTurfs;
    /// Turfs inside the window that look different or lie in another area now.
    std::vector<TurfId> changedTurfs;

    ObjectTree objs;
    ObjectTree mobs;
    RecordTree<AreaRecord> areas;
    RecordTree<NotableTurf> notableTurfs;
    std::vector<PendingReference> pending;

    SentEye eye;
    std::vector<HeldObject> ownObjs;
    std::vector<HeldObject> ownMobs;
    std::vector<HeldObject> besideObjs;
    std::vector<HeldObject> besideMobs;
    bool lastLookedFromMap = false;

    /// Animations to send with the next update.
    std::vector<Value> pendingAnimations;
    /// Messages that must follow the next update, with what they name held until they are sent. One whose object is
    /// deleted first is dropped, and the request for a picture that it makes is answered with null.
    struct AfterUpdate {
        Message message;
        std::vector<OwnedValue> held;
        std::optional<uint32_t> renderRequest;
    };
    std::vector<AfterUpdate> afterUpdate;

    bool sentImageSync = false;  ///< Message 205 has gone since the last removal of images.
    bool waitsForWorker = false;
    bool particlesPending = false;  ///< A worker left particle sets to describe.
    bool sentBatchesThisUpdate = false;
    std::vector<ImageId> removedImages;

    OwnedValue sentCommandPrompt;
    OwnedValue sentCommandText;

    /// The screen list as the client holds it, and the appearance that each entry was sent with.
    struct ScreenEntry {
        OwnedValue object;
        AppearanceId appearance = kNoId;
        uint16_t visStamp = 0;
    };
    std::vector<ScreenEntry> screen;

    /// The next update sends the whole window, and describes everything again.
    void ForgetAll() {
        sentCentre.reset();
        mustResendWindow = true;
        farTurfs.clear();
        changedTurfs.clear();
        objs.Clear();
        mobs.Clear();
        // The client keeps the areas that it knows; those that it does not meet again are let go later.
        for (AreaRecord& record : areas.records) record.isSeen = false;
        notableTurfs.Clear();
        pendingAnimations.clear();
        eye = {};
    }
};

}  // namespace orvak::server
