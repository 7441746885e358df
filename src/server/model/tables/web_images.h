#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "server/model/world/held_records.h"
#include "world_format/values/ids.h"

namespace orvak {
class QXGraphic;
class QXIcon;
}  // namespace orvak

namespace orvak::server {

/// One frame of one direction of one state of an icon resource, as a browser names it: the browser draws icons frame by
/// frame, fetching each by its record's id. Records are interned by their key, so each frame has one id for the whole
/// world, and a state's records are chained frame-major from its first.
struct WebImageRecord {
    static constexpr uint16_t kNone16 = 0xFFFF;
    static constexpr uint32_t kNone32 = 0xFFFFFFFF;
    /// What every record starts its checksum word with.
    static constexpr uint32_t kChecksumSeed = 0x5EB1C0DE;

    enum class Kind : uint8_t { kState = 0, kMovementState = 1, kSized = 2 };

    uint32_t id = kNone16;
    // The key.
    ResourceId resource = kNoId;
    StringId state = kNoId;  ///< None for an unnamed state, and for the whole icon.
    Kind kind = Kind::kState;
    uint8_t dir = 0;  ///< Its index among the state's directions.
    uint16_t frame = 0;
    uint16_t width = 0;  ///< Part of the key for `kSized` only.
    uint16_t height = 0;

    uint8_t stateFlags = 0;
    uint16_t loops = 0;
    float delay = 1;
    uint8_t dirs = 0;
    uint16_t frames = 0;
    float cycle = 1;     ///< The delays of one round of the state's frames.
    float playTime = 1;  ///< Of all its rounds.
    uint16_t sheetIndex = 0;
    uint16_t hotspotX = kNone16;
    uint16_t hotspotY = kNone16;
    uint32_t webWord = kNone32;
    uint16_t parent = kNone16;
    uint32_t refCount = 0;
    /// When it was made; for a record that renews, when its next renewal is counted from.
    uint32_t created = static_cast<uint32_t>(std::time(nullptr));
    uint16_t firstOfState = kNone16;
    uint16_t previous = kNone16;
    uint32_t next = kNone32;
    uint32_t checksumSeed = kChecksumSeed;
    uint16_t spare = kNone16;  ///< A second index of the frame, which an icon's layout carries; nothing sets it here.

    uint32_t pictureCrc = kNone32;  ///< Of its frame as a picture of its own, once made.
    float lastTime = -1;            ///< When the frame of an animation was last chosen, and which it was.
    uint32_t lastChosen = kNone32;
    /// Its icon's layout has gone to browsers, which are made to forget it now and then, so that it goes again.
    bool renews = false;
};

/// Negative, 0 or positive: resource, state, kind, direction and frame, then the size of a sized record.
int CompareWebImageKey(const WebImageRecord& a, const WebImageRecord& b);

/// What is known of one icon resource's web images.
struct WebIconEntry {
    bool isRegistered = false;
    bool hasFailed = false;
    uint32_t cacheCrc = WebImageRecord::kNone32;  ///< Of the icon in a form that a browser can load.
    std::map<StringId, uint32_t> namedStates;     ///< First records, by state name.
    std::vector<uint32_t> unnamedStates;
    uint32_t firstFrame = WebImageRecord::kNone32;  ///< The record at sheet index 0.
    std::time_t useTime = std::time(nullptr);
};

/// The world's web images. The world's table of references finds it through `world.webImages`.
class WebImagePool final : public CountedPool {
public:
    static constexpr uint32_t kMostRecords = 0xFFFF;

    /// The id of the record of that key, made from `record` when there is none; `kNone16` when the pool is full.
    uint32_t AddUnique(const WebImageRecord& record);
    /// None for an id that names no record, or one that has been removed.
    WebImageRecord* Find(uint32_t id);
    std::optional<uint32_t> FindKey(const WebImageRecord& key) const;
    /// Above every id in use.
    size_t Count() const { return records.size(); }

    WebIconEntry& EntryOf(ResourceId resource) { return entries[resource]; }
    WebIconEntry* FindEntry(ResourceId resource);

    /// Gives the record the renewal mark, counting from `now`; a record that has it keeps its time.
    void MarkRenewed(uint32_t id, uint32_t now);
    std::span<const uint32_t> RenewedRecords() const { return renewed; }

    /// The first reference on a record also holds its state name and its parent. At the last release of a sized record
    /// every record of its icon goes, and the icon's states are registered again when next asked for.
    void IncRef(uint32_t id) noexcept override;
    void DecRef(uint32_t id) noexcept override;
    uint32_t RefCount(uint32_t id) const override;

private:
    void RemoveRecordsOf(uint32_t id);
    void Forget(uint32_t id);

    struct KeyOrder {
        bool operator()(const WebImageRecord& a, const WebImageRecord& b) const { return CompareWebImageKey(a, b) < 0; }
    };

    std::vector<WebImageRecord> records;
    std::map<WebImageRecord, uint32_t, KeyOrder> byKey;
    std::map<ResourceId, WebIconEntry> entries;
    std::vector<uint32_t> renewed;  ///< Those with the renewal mark.
    std::vector<uint32_t> freeIds;  ///< Of removed records.
};

/// Notes where the icon came from, unless it has been noted already. `state` is a string id, or none.
void NoteDerivedIcon(ResourceId icon, ResourceId source, StringId state, uint8_t dir, uint16_t frame, uint8_t movement);

/// The world's pool, made on first use.
WebImagePool& WebImages();

/// The CRC of the form of the icon that browsers load, once `ConvertWebIcon` has found or made it.
std::optional<uint32_t> GetRscCacheRef(ResourceId resource);

/// Reads the icon resource, as a browser is to see it: from the form made for browsers when there is one. False when it
/// is no icon or cannot be read.
bool LoadWebIcon(ResourceId resource, QXIcon& icon);

/// Makes the records of every state of the icon, once. False when that has been done, or the icon cannot be read.
bool RegisterWebIconStates(ResourceId resource);

/// The records of one state, from `sheetIndex` on, which moves past them. Gives the id of the state's first record.
uint32_t RegisterWebIconState(ResourceId resource, const QXGraphic& state, uint32_t& sheetIndex);

/// The CRC of the icon in a form that a browser loads: its own, or that of a copy made once in the browsers' cache. A
/// recipe of icon operations is loaded as the pixels that it makes.
std::optional<uint32_t> ConvertWebIcon(ResourceId resource);

/// The record that stands for the whole of an icon whose states are registered, if there is one.
std::optional<uint32_t> WholeWebIconRecord(ResourceId resource);

}  // namespace orvak::server
