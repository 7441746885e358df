#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/world/client_world.h"
#include "icons/model/icon_context.h"
#include "net/protocol/wire_values.h"
#include "platform/files/file_system.h"
#include "utils/containers/flags.h"
#include "utils/resources/cache.h"
#include "utils/resources/rsc_type.h"

namespace orvak::client {

enum class ResourceFlag : uint32_t {
    kMissing = 0x1,    ///< In no cache yet.
    kRequested = 0x2,  ///< To be asked of the world.
    kUsedAsIcon = 0x4,
    kIconLoaded = 0x8,
    kUsedAsSound = 0x10,
    kAnnounced = 0x20,  ///< The front end has been told of the file.
    kInUse = 0x40,      ///< The state sweep's mark.
    kRegistered = 0x80,
    kIconReading = 0x100,
};
using ResourceFlags = Flags<ResourceFlag>;

/// A file of the world that message 14 announced: its identity is the CRC of its contents, by which the caches hold
/// it.
struct ClientResource {
    uint32_t crc = 0;
    RscType type = RscType::kOther;  ///< May carry `kRscEncipheredBit`.
    uint8_t directions = 0xFF;
    std::string fileName;  ///< Of the cache entry.
    uint16_t stateTable = 0xFFFF;
    uint16_t movie = 0xFFFF;
    uint32_t stillFrame = 0xFFFF;
    uint16_t tileWidth = 0, tileHeight = 0;
    ResourceFlags flags;
    uint32_t loadTick = 0;
    uint32_t lastUsedTick = 0;
    uint32_t keepTime = 0;  ///< In ticks: the least time an unused icon stays loaded.

    RscType PlainType() const { return PlainRscType(type); }
};

/// Which resources the world wants the client to fetch before they are used, from message 59.
struct PreloadSettings {
    bool preload = true;
    bool preloadAll = false;
    uint32_t limit = 0xFFFF;  ///< The first id that is not preloaded.
};

/// What the resource table tells the rest of the client. Each may be left empty.
struct ResourceEvents {
    /// A file has arrived or was found, with its record.
    std::function<void(uint32_t id, const ClientResource&)> arrived;
    /// Every wanted resource is there: `requested` is true once for a list that asked for files, unless the front end
    /// holds the login behind its splash, which `duringSplash` says; then it is the front end that is told.
    std::function<void(bool requested, bool duringSplash)> required;
    /// A file to hand to the front end: the record's id, the open file at its data, the size, the CRC, the type and
    /// the name to show.
    std::function<void(uint32_t id, std::FILE* file, uint32_t size, uint32_t crc, RscType type, std::string_view name)>
        announce;
};

/// The client's resources: the records that the world announced, found by id, and the cache "orvak.rsc" that keeps
/// their files between sessions. A record is made missing and asked for unless a cache holds its CRC; once the file
/// is there it is found by CRC in the cache, where it stays.
///
/// The table belongs to the client core and the thread that drives it. Records live until `Clear` or `CloseCache`;
/// the state sweep marks and unloads icons through `SweepResources`.
class ResourceTable final : public SweepResources, public IconResources {
public:
    static constexpr std::string_view kCacheName = "orvak.rsc";

    explicit ResourceTable(ClientWorld& world) : world(world) {}

    // The cache.

    /// Opens the cache at `path` (normally "orvak.rsc" in the user's cache folder), merges the caches that other
    /// client processes left beside it, and purges old entries. Where no cache can be written there (or `path` is
    /// empty), the player is told so once and a cache of a temporary file keeps what arrives until the client
    /// closes, beginning with what the file at `path` holds. False when not even that can be made.
    bool OpenCache(const std::string& path);
    void CloseCache();
    Cache& MainCache() { return cache; }
    /// Archives that the world had preloaded, searched before the main cache, newest first. They are not written to.
    void AddPreloadedCache(Cache* archive) { preloaded.insert(preloaded.begin(), archive); }
    void ForgetPreloadedCaches() { preloaded.clear(); }
    /// The entry of a CRC in the archives or the main cache, with the cache that holds it; an entry still being
    /// written does not count.
    CacheEntry* FindEntry(uint32_t crc, Cache** holder = nullptr) const;
    /// Copies the entries of the cache in `file` into the main one, and settles the records that were waiting.
    bool MergeCacheFile(std::FILE* file);
    /// Copies the entries of the resource file at `path` into the main cache, and settles the records that were
    /// waiting. The file is only read. Gives the number of its entries that the main cache then holds; 0 for a file
    /// that is missing, no cache, or the main cache itself.
    uint32_t ImportCacheFile(std::string_view path);
    /// The cache file is bounded: once it grows past `kCacheFileBound`, the entries written or verified longest ago
    /// give way until those left hold `kCacheKeptBytes`, which leaves room for the next files to arrive before the
    /// file is rewritten again. The files of the world's records and `newest` are spared, even beyond the bound.
    static constexpr uint64_t kCacheFileBound = uint64_t{128} << 20;
    static constexpr uint64_t kCacheKeptBytes = kCacheFileBound / 4 * 3;
    void KeepCacheBounded(std::optional<uint32_t> newest = std::nullopt);
    /// Whether a file of the folder is a cache of another client process: "orvak." and digits, then ".rsc".
    static bool IsStrayCacheName(std::string_view fileName);

    // Records.

    ClientResource* Get(uint32_t id) const { return id < records.size() ? records[id].get() : nullptr; }
    uint32_t Count() const { return static_cast<uint32_t>(records.size()); }
    /// The record of a resource that message 14 announces: found in the cache, or marked to be asked for. An
    /// existing record is returned as it is; null for an id that cannot be stored.
    ClientResource* Add(uint32_t id, uint32_t crc, RscType type);
    /// The highest id that has that CRC, or none.
    uint32_t FindIndex(uint32_t crc) const;
    /// The one id whose file has that name; none when no record or two have it.
    uint32_t FindByName(std::string_view name) const;
    void Clear();

    /// Something shows or plays the resource: it is loaded, or asked for when it is missing.
    void RegisterIcon(uint32_t id) override;
    std::optional<IconResourceInfo> FindIcon(uint32_t id) const override;
    /// The animation tables of an icon that has just been read, in place of any it had.
    void BuildIconTables(uint32_t id, const QXIcon& icon);
    void RegisterSound(uint32_t id);
    bool SetKeepTime(uint32_t id, uint32_t ticks);

    // Files that are wanted.

    const std::vector<uint32_t>& Wanted() const { return wanted; }
    void Unwant(uint32_t id);
    /// A transfer of a resource file ended; `received` tells whether the cache has it now.
    void FileReceived(uint32_t crc, bool received);
    /// Records whose CRC a cache now holds lose their missing and requested marks and count as arrived. With
    /// `report`, one that was never asked for is dropped from the wanted list with a message.
    void ResolveMissing(bool report);
    /// Tells the front end and the world that every wanted file is there, once the wanted list is empty.
    void CheckRequired(bool force);
    /// Message 14 sets these; see `CheckRequired`.
    bool waitRequested = false;
    bool waiting = false;
    bool splashDelay = false;

    /// The order in which the world is asked for files: 0 never, higher first.
    static uint8_t TypePriority(RscType type, EffectFlags effects);
    /// The priority of a record that is to be asked for, without the bonus of the run-when-received list.
    uint8_t RequestPriority(uint32_t id, const ClientResource& record, EffectFlags effects,
                            const PreloadSettings& preload) const;

    /// The plain contents of the entry of a CRC in any cache, and the entry. False when no cache has it.
    bool OpenEntry(uint32_t crc, std::vector<uint8_t>& contents, const CacheEntry** entry);
    /// Writes the plain contents of the entry of a CRC to a file, beside any old one and renamed over it. False when
    /// no cache has the entry or the file cannot be written.
    bool DumpResourceToFile(uint32_t crc, std::string_view path);
    /// Tells the front end of a file once.
    void Announce(uint32_t id);
    /// The name that a file is shown with.
    static std::string ShownName(std::string_view asked, const CacheEntry& entry);

    /// The plain contents of a resource's file, when a cache holds it.
    std::optional<IconFileBytes> Contents(uint32_t id);

    // Icons that reads wait for: an operation stream that names other resources has each delivered here.

    /// Hands the handler the file of a resource that is there, now; otherwise marks the icon used, so that it is
    /// loaded or asked for, and hands the file on when it is. An unknown id gets nothing at once.
    void AwaitIcon(uint32_t id, IconContext::LoadHandler handler);
    /// Hands every read that waits for the resource its file, or nothing when no cache holds it.
    void DeliverWaitingIcons(uint32_t id);
    bool HasWaitingIcons(uint32_t id) const { return waitingIcons.contains(id); }

    // Icons played from operation streams, kept in the cache as native icons.

    /// The CRC of the icon that the stream of that CRC was played into, when the cache still holds it.
    std::optional<uint32_t> ConvertedCrc(uint32_t streamCrc) const;
    /// Writes the played icon into the cache and remembers it for the stream; the record of the stream, if any, takes
    /// its CRC. Gives that CRC.
    std::optional<uint32_t> CacheConvertedIcon(uint32_t streamCrc, const QXIcon& icon);
    /// The same for the icon that a resource was played into.
    std::optional<uint32_t> SaveIconToCache(uint32_t id, const QXIcon& icon);
    /// A record of a stream that was played before is turned into one of the icon that it gave.
    void TakeConvertedIcon(ClientResource& record) const;
    uint32_t iconsLoaded = 0;
    /// The CRCs of files that the player agreed to run while output was held, queued to run once it flows.
    std::vector<uint32_t> approvedRuns;
    /// The files of the cache that wait for the front end's answer whether to run them, by CRC, with their texts.
    std::map<uint32_t, std::string> runsAsked;
    uint32_t playingStreams = 0;  ///< That are to be handed to the front end once played.

    // Temporary files, to hold the plain contents of enciphered entries while they are read.

    std::FILE* AcquireTempFile();
    void ReleaseTempFile(std::FILE* file);
    size_t TempFileSlots() const { return tempFiles.size(); }

    // SweepResources.

    void ClearUseMarks() override;
    void MarkIconUsed(uint32_t resource) override;
    void UnloadUnused(uint32_t keepTicks, bool force) override;
    /// Unloads every loaded icon, as when the table is freed.
    void ResetIcons();

    ResourceEvents events;
    /// Set while the front end loads icons; see `RegisterIcon`.
    std::function<bool(uint32_t id, ClientResource& record)> loadIcon;
    std::function<void(uint32_t id)> unloadIcon;
    /// Whether something besides the front end's own table holds the icon object, which keeps it loaded.
    std::function<bool(uint32_t id)> iconHeld;
    /// Hands a sound's file to the front end.
    std::function<void(uint32_t id)> lookupSound;

private:
    struct TempFile {
        UniqueFile file;
        bool inUse = false;
    };

    /// Whether a cache at `path` can be written: its file, or a copy of it beside it.
    static bool CanKeepCacheAt(const std::string& path);
    bool OpenSessionCache(const std::string& path);
    ClientResource* Make(uint32_t id);
    ClientResource* Register(uint32_t id, ResourceFlag use);
    bool FindInCache(ClientResource& record);
    void Arrived(uint32_t id, ClientResource& record);
    void UnloadIcon(uint32_t id, ClientResource& record);
    void FreeIconTables(ClientResource& record);
    void Want(uint32_t id);
    void MergeStrayCaches(const std::string& mainPath);
    /// Adds the icon to the cache as a native one, enciphered or not, and maps the stream's CRC to it.
    std::optional<uint32_t> StoreConverted(uint32_t streamCrc, const QXIcon& icon, bool encipher);

    ClientWorld& world;
    /// Copies a cache's entries into the main one and settles the records that were waiting for them.
    bool CopyIntoMain(Cache& source);

    Cache cache;
    /// The player has heard that the cache keeps nothing past this session.
    bool toldCacheIsForSession = false;
    std::vector<Cache*> preloaded;
    std::vector<std::unique_ptr<ClientResource>> records;
    std::vector<uint32_t> wanted;
    std::vector<TempFile> tempFiles;
    std::map<uint32_t, std::vector<IconContext::LoadHandler>> waitingIcons;
    /// From the CRC of an operation stream to that of the icon it was played into. It outlives the records, as the
    /// cache does, so that a stream is played once.
    std::map<uint32_t, uint32_t> convertedCrcs;
};

}  // namespace orvak::client
