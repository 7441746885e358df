#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/model/values/owned_value.h"
#include "utils/containers/flags.h"
#include "utils/geometry/bounds.h"
#include "utils/geometry/points.h"
#include "world_format/values/ids.h"

// What the server remembers of what a browser shows, so that each pass of the map sends it only what changed: a
// snapshot of each area, movable and screen object that it drew, with flags for the parts that differ from the last
// one sent. The map sender fills and reads it, and clears the flags that it has sent. World thread, or the map worker
// that owns the client.

namespace orvak::server {

class ValueVisitor;

struct Movable;
struct ServerClient;

enum class WebObjChange : uint16_t {
    kResend = 0x0001,
    kLocation = 0x0002,
    kVisualContents = 0x0020,
    kPixelOffsets = 0x0080,
    kStep = 0x0100,
    kBounds = 0x0200,
    kVerbs = 0x0400,
    kExtraMode = 0x0800,
    kIdentity = 0x1000,
    kDisplayMode = 0x2000,
    kAppearance = 0x4000,
    kRefreshed = 0x8000,
};
using WebObjChanges = Flags<WebObjChange>;

/// An area, obj or mob as it was last shown.
struct WebMapObj {
    static constexpr uint8_t kNoExtraMode = 255;
    static constexpr uint16_t kNoIdentity = 0xFFFF;

    Value key;
    Value location;
    OwnedValue appearance;  ///< Of tag `kAppearance`, or null.
    WebObjChanges changes;
    uint16_t identity = kNoIdentity;
    uint8_t displayMode = 0;
    SimpleBounds bounds;
    PixelOffsets pixelOffsets;
    int16_t stepX = 0;
    int16_t stepY = 0;
    float stepSize = 0;
    uint16_t visualStamp = 0;
    uint8_t extraMode = kNoExtraMode;
    IdArrayId verbs = kNoId;
    uint16_t changeStamp = 0;  ///< The movable's change counter when it was last compared; 0 for never.
};

/// A screen object as it was last shown.
struct WebScreenObj {
    Value key;
    OwnedValue appearance;
    IdArrayId verbs = kNoId;
    WebObjChanges changes;
    uint16_t identity = WebMapObj::kNoIdentity;
};

/// The key of an object's record.
constexpr uint64_t WebObjKey(Value value) {
    return uint64_t{static_cast<uint32_t>(value.tag)} << 32 | value.datum;
}

/// Where each record of a set lies, by its key: open addressing with linear probes, kept at most half full.
class WebObjIndex {
public:
    std::optional<uint32_t> Find(uint64_t key) const;
    /// The position of the key, or `position` when it was absent and has been added with it.
    uint32_t FindOrAdd(uint64_t key, uint32_t position, bool& isNew);
    /// For a key that is there.
    void Move(uint64_t key, uint32_t position);
    void Erase(uint64_t key);
    void Clear();

private:
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    struct Slot {
        uint64_t key = kEmpty;
        uint32_t position = 0;
    };

    size_t HomeOf(uint64_t key) const;
    size_t SlotOf(uint64_t key) const;
    void Grow();

    std::vector<Slot> slots;
    size_t used = 0;
};

/// Records by their object, side by side for the walks of every pass, with an index for finding one. Removing one
/// moves the last into its place.
template <typename Record>
class WebObjSet {
public:
    Record* Find(Value key) {
        const std::optional<uint32_t> found = index.Find(WebObjKey(key));
        return found ? &records[*found] : nullptr;
    }
    bool Contains(Value key) const { return index.Find(WebObjKey(key)).has_value(); }
    /// A new record has only its key.
    Record& FindOrAdd(Value key, bool& isNew) {
        const uint32_t position = index.FindOrAdd(WebObjKey(key), static_cast<uint32_t>(records.size()), isNew);
        if (isNew) records.push_back(Record{.key = key});
        return records[position];
    }
    /// Gives the position of the record that takes its place.
    size_t RemoveAt(size_t position) {
        index.Erase(WebObjKey(records[position].key));
        if (position + 1 != records.size()) {
            records[position] = std::move(records.back());
            index.Move(WebObjKey(records[position].key), static_cast<uint32_t>(position));
        }
        records.pop_back();
        return position;
    }
    void Remove(Value key) {
        if (const std::optional<uint32_t> found = index.Find(WebObjKey(key))) RemoveAt(*found);
    }
    void Clear() {
        records.clear();
        index.Clear();
    }
    size_t Size() const { return records.size(); }

    auto begin() { return records.begin(); }
    auto end() { return records.end(); }
    auto begin() const { return records.begin(); }
    auto end() const { return records.end(); }
    Record& operator[](size_t position) { return records[position]; }

private:
    std::vector<Record> records;
    WebObjIndex index;
};

using WebMapObjs = WebObjSet<WebMapObj>;
using WebScreenObjs = WebObjSet<WebScreenObj>;

/// The browser's half of a client: made on first need, cleared when the client moves to another slot, and freed with
/// the client.
struct WebClientState {
    bool refreshesVerbs = true;  ///< The verb list is to be built and sent again.
    WebMapObjs areas;
    WebMapObjs objects;
    WebScreenObjs screens;
    std::map<AppearanceId, OwnedValue> sentAppearances;  ///< Whose definitions the browser has.
    std::set<ResourceId> sentIcons;                      ///< Whose layouts it has.
    std::optional<ResourceId> sentClientIcon;            ///< The mouse pointer that it was last told of.
    AppearanceId verbsOfClientAppearance = kNoId;        ///< The client's own appearance whose verbs it was sent.

    /// The view as message 251 last told it.
    struct SentView {
        bool isSent = false;
        std::array<int16_t, 4> positions{};  ///< The x of the mob's turf and of the centre, then their y.
        bool eyeIsMob = false;
        uint32_t eyeFlags = 0;
        float stepSize = 0;
        uint16_t eyeX = 0xFFFF;
        uint16_t eyeY = 0xFFFF;
        uint32_t sight = 0;
        uint8_t seeInDark = 0;
        uint8_t seeInvisible = 0;
        std::array<int16_t, 2> ownOffsets{};
        std::array<int16_t, 4> viewOffsets{};
        Value eye;  ///< Only compared.
    } sentView;
    std::set<ProcId> sentVerbs;  ///< Whose descriptions the browser has.

    /// A panel of the stat panels as a browser was last sent it: its name and rows of three cells.
    struct StatPanel {
        std::string name;
        std::vector<std::array<OwnedValue, 3>> rows;
    };
    std::vector<StatPanel> sentPanels;
    /// The panels that the running `Stat` is writing, and the one that its lines go to.
    std::vector<StatPanel> builtPanels;
    size_t builtPanel = 0;

    void Clear();
};

/// The client's state, made when it has none. Null for a client that is not a browser's.
WebClientState* WebStateOf(ServerClient& client);

/// The values that its stat panels hold, for a deletion to find. A row that loses its object goes again.
void VisitWebStateValues(WebClientState& state, ValueVisitor& visitor);

/// Each brings the record of the object up to date, making it when there is none, and gives its change flags. An object
/// that does not exist changes nothing and gives none.
WebObjChanges UpdateWebAreaObj(WebMapObjs& records, AreaId area);
WebObjChanges UpdateWebMapObj(WebMapObjs& records, Value movable);
WebObjChanges UpdateWebMapObjFrom(WebMapObjs& records, const Movable& movable, uint8_t extraMode);
WebObjChanges UpdateWebScreenObj(WebScreenObjs& records, Value object);

/// Every record's flags become (flags | set) & ~clear.
void SetWebObjChanges(WebMapObjs& records, WebObjChanges set, WebObjChanges clear);
void SetWebScreenObjChanges(WebScreenObjs& records, WebObjChanges set, WebObjChanges clear);
/// Whether some record has (flags & mask) == value.
bool HasWebObjChanges(const WebMapObjs& records, WebObjChanges mask, WebObjChanges value);

/// Whether the client is a browser that has been shown the object, or is to be.
bool WebClientKnowsObject(ClientId index, Value object);

/// The browser of the client forgets that it has the resource, so that it is sent again when next named.
void ForgetClientResource(ServerClient& client, ResourceId resource);

/// Every while has the browsers forget the icons whose records renew, and forgets the pages and sent texts that have
/// gone unused for long. Once in every round of 256 passes of the map; `now` is in seconds of the wall clock.
void ExpireWebImages();
void ExpireWebImages(uint32_t now);

/// How long a renewing icon is kept by browsers before they are sent it again.
inline constexpr uint32_t kWebImageRenewal = 900;

}  // namespace orvak::server
