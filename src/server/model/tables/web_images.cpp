/*
 * Gives the frames of icons ids that browsers can ask for, and finds or makes an icon file that
 * they can load. Registering reads an icon, adds a chained record for each frame of its states,
 * adds one for the whole icon, and then indexes the states by name. Converting notes a CRC in the
 * icon's entry, and later reads go by that CRC instead of the source. The pool is shared through
 * the world; when the last reference on a sized record goes, the icon's records are dropped and
 * its entry is marked unregistered, so the next registration builds them anew.
 */
#include "server/model/tables/web_images.h"

#include <algorithm>
#include <new>

#include "icons/formats/icon_files.h"
#include "icons/model/icon.h"
#include "server/model/hosting/server_log.h"
#include "server/model/memory/id_table.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/model/world/world_extension.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

/// Icons read for browsers follow the rules of worlds from this version on.
constexpr uint32_t kWebIconVersion = 507;
constexpr TableKind kWebImagesTable{"unique webclient images", 1u << 24};

// Ties the pool's life to the world's extensions and publishes it as `world.webImages`. The
// destructor clears that pointer only while it still names this pool, so another pool set there
// since is left alone.
struct WebImagesExtension : WorldExtension {
    WebImagesExtension() { world.webImages = &pool; }
    ~WebImagesExtension() override {
        if (world.webImages == &pool) world.webImages = nullptr;
    }
    WebImagePool pool;
};

template <typename Number>
int Compare(Number a, Number b) {
    // Compares instead of subtracting, which would wrap for unsigned ids: 2 - 5 would come out as
    // a large positive number, not a negative one.
    return a < b ? -1 : (a > b ? 1 : 0);
}

float CycleOf(const QXGraphic& state) {
    float cycle = 0;
    for (int frame = 0; frame < state.FrameCount(); ++frame) cycle += state.At(frame, 0).delay;
    // A rewinding state plays back through its inner frames, without repeating the two ends.
    // Delays of 1, 2, 3 and 4 add up to 10 going forward and 2 + 3 going back, 15 in all.
    if (state.flags.Has(StateFlag::kRewind)) {
        for (int frame = 1; frame + 1 < state.FrameCount(); ++frame) cycle += state.At(frame, 0).delay;
    }
    // A state without frames or delays counts as one unit long, so the cycle is not zero.
    return cycle == 0 ? 1.0f : cycle;
}

/// What a browser is to read for the resource: the pixels that a recipe of icon operations makes, or the resource.
ResourceId PixelFormOf(ResourceId resource) {
    return world.iconCache ? world.iconCache->GetConvertedResource(resource) : resource;
}

/// A browser draws an icon of several tiles as the tiles' own states.
void SplitIntoTiles(QXIcon& icon) {
    for (QXGraphic& state : icon.States()) state.flags.Clear(StateFlag::kTilePart);
    icon.width = icon.tileWidth();
    icon.height = icon.tileHeight();
}

/// Whether a browser can load the file of the icon as it is: one of a single tile, in the form of a native icon or of a
/// PNG picture.
bool LoadsAsItIs(ResourceId resource, const CacheFile& file) {
    const RscType type = PlainRscType(file.type);
    if (type != RscType::kIcon && type != RscType::kPng) return false;
    // With native icons on, the type alone decides and the size is not looked at.
    if (getNativeIcons()) return true;
    // A size that cannot be told counts as a mismatch, which makes `ConvertWebIcon` write a copy.
    const std::optional<PixelSize> size = world.iconCache ? world.iconCache->IconSize(resource) : std::nullopt;
    return size && size->w == getIconSize().w && size->h == getIconSize().h;
}

void BuildWebIconStateIndex(ResourceId resource, WebImagePool& pool, WebIconEntry& entry) {
    entry.namedStates.clear();
    entry.unnamedStates.clear();
    entry.firstFrame = WebImageRecord::kNone32;
    for (uint32_t id = 0; id < pool.Count(); ++id) {
        const WebImageRecord* record = pool.Find(id);
        // Only the first record of a state points to itself. The record made just for the whole
        // icon has no `firstOfState`, so it is passed over, as are removed records, which `Find`
        // does not give.
        if (!record || record->resource != resource || record->firstOfState != id) continue;
        if (record->sheetIndex == 0) entry.firstFrame = id;
        if (record->state == kNoId) {
            entry.unnamedStates.push_back(id);
        } else {
            // `emplace` keeps what is there, so when a still and a moving state share a name, the
            // one with the lower id is listed.
            entry.namedStates.emplace(record->state, id);
        }
    }
}

}  // namespace

int CompareWebImageKey(const WebImageRecord& a, const WebImageRecord& b) {
    using Kind = WebImageRecord::Kind;
    if (const int order = Compare(a.resource, b.resource)) return order;
    if (const int order = Compare(a.state, b.state)) return order;
    if (const int order = Compare(a.kind, b.kind)) return order;
    if (const int order = Compare(a.dir, b.dir)) return order;
    if (const int order = Compare(a.frame, b.frame)) return order;
    // Both kinds are equal by now, so testing one is enough. Other kinds ignore the size: two
    // `kState` records that differ only in width count as the same key.
    if (a.kind != Kind::kSized) return 0;
    if (const int order = Compare(a.width, b.width)) return order;
    return Compare(a.height, b.height);
}

void NoteDerivedIcon(ResourceId icon, ResourceId source, StringId state, uint8_t dir, uint16_t frame,
                     uint8_t movement) {
    if (world.iconOrigins.contains(icon)) return;
    const std::string_view text = state == kNoId ? std::string_view() : StringText(state);
    // The name is copied, so the note does not depend on the string record staying alive.
    world.iconOrigins.emplace(icon, IconOrigin{source, std::string(text), dir, frame, movement});
}

WebImagePool& WebImages() {
    return world.extensions.Get<WebImagesExtension>().pool;
}

uint32_t WebImagePool::AddUnique(const WebImageRecord& record) {
    // For a known key the rest of `record` is ignored, and the stored record keeps its own values.
    if (const std::optional<uint32_t> known = FindKey(record)) return *known;
    // Ids of removed records are used up before the limit matters. The highest id is 0xFFFE, which
    // keeps 0xFFFF free to mean none.
    if (freeIds.empty() && records.size() >= kMostRecords) {
        ReportTableLimit(kWebImagesTable, kMostRecords);
        return WebImageRecord::kNone16;
    }
    WebImageRecord added = record;
    added.refCount = 0;
    const bool reusesId = !freeIds.empty();
    try {
        if (reusesId) {
            added.id = freeIds.back();
            records[added.id] = added;
            freeIds.pop_back();
        } else {
            added.id = static_cast<uint32_t>(records.size());
            records.push_back(added);
        }
        // The map holds its own copy of the key. The key fields of the stored record must not
        // change from here on, since `Forget` looks the entry up by them.
        byKey.emplace(added, added.id);
    } catch (const std::bad_alloc&) {
        // Puts the pool back as it was. A reused id was popped before the map could throw, so it
        // is listed again, but not twice; a new record is popped only if `push_back` had got as
        // far as adding it.
        if (reusesId) {
            records[added.id] = WebImageRecord{};
            if (freeIds.empty() || freeIds.back() != added.id) freeIds.push_back(added.id);
        } else if (records.size() > added.id) {
            records.pop_back();
        }
        ServerLogPrintf("Out of memory!\n");
        return WebImageRecord::kNone16;
    }
    return added.id;
}

WebImageRecord* WebImagePool::Find(uint32_t id) {
    // A removed record is reset to the id 0xFFFF, which no slot has, so its old id finds nothing.
    // The pointer leads into a vector, so do not keep it across `AddUnique`, which may move the
    // records.
    return id < records.size() && records[id].id == id ? &records[id] : nullptr;
}

std::optional<uint32_t> WebImagePool::FindKey(const WebImageRecord& key) const {
    const auto found = byKey.find(key);
    return found == byKey.end() ? std::nullopt : std::optional(found->second);
}

WebIconEntry* WebImagePool::FindEntry(ResourceId resource) {
    const auto found = entries.find(resource);
    return found == entries.end() ? nullptr : &found->second;
}

void WebImagePool::MarkRenewed(uint32_t id, uint32_t now) {
    WebImageRecord* record = Find(id);
    // The early return also keeps an id from being listed twice in `renewed`.
    if (!record || record->renews) return;
    record->renews = true;
    record->created = now;
    renewed.push_back(id);
}

void WebImagePool::IncRef(uint32_t id) noexcept {
    // Each record holds its parent once, so the walk stops at the first that was held already.
    for (WebImageRecord* record = Find(id); record && record->refCount++ == 0; record = Find(record->parent)) {
        if (record->state != kNoId) StringIncRef(record->state);
    }
}

void WebImagePool::DecRef(uint32_t id) noexcept {
    WebImageRecord* record = Find(id);
    // A count of zero stays zero, so a release too many does not wrap it.
    if (!record || record->refCount == 0 || --record->refCount > 0) return;
    // A copy, because releasing the parent may remove this icon's records and reset this one in
    // the middle of the work.
    const WebImageRecord released = *record;
    if (released.state != kNoId) StringDecRef(released.state);
    DecRef(released.parent);
    // Looked up again for the same reason: the release of the parent may already have removed it.
    if (released.kind >= WebImageRecord::Kind::kSized && Find(id)) RemoveRecordsOf(id);
}

uint32_t WebImagePool::RefCount(uint32_t id) const {
    return id < records.size() && records[id].id == id ? records[id].refCount : 0;
}

/// Every record of the record's icon, or the record alone when it belongs to none.
void WebImagePool::RemoveRecordsOf(uint32_t id) {
    const WebImageRecord* first = Find(records[id].firstOfState);
    const ResourceId resource = (first ? *first : records[id]).resource;
    if (resource == kNoId) return Forget(id);
    // The ids are gathered first, because `Forget` erases from `byKey` and would invalidate the
    // iterator of a loop over it.
    std::vector<uint32_t> ofResource;
    for (const auto& [key, keyed] : byKey) {
        if (key.resource == resource) ofResource.push_back(keyed);
    }
    for (const uint32_t each : ofResource) Forget(each);
    if (WebIconEntry* entry = FindEntry(resource)) {
        // Lets `RegisterWebIconStates` run again for the icon. `cacheCrc` stays, so a converted
        // file is not made a second time.
        entry->isRegistered = false;
        entry->namedStates.clear();
        entry->unnamedStates.clear();
        entry->firstFrame = WebImageRecord::kNone32;
    }
}

void WebImagePool::Forget(uint32_t id) {
    if (!Find(id)) return;
    // Must come before the reset below, which wipes the key fields that the map is searched by.
    byKey.erase(records[id]);
    std::erase(renewed, id);
    records[id] = WebImageRecord{};
    freeIds.push_back(id);
}

std::optional<uint32_t> GetRscCacheRef(ResourceId resource) {
    const WebIconEntry* entry = WebImages().FindEntry(resource);
    if (!entry || entry->cacheCrc == WebImageRecord::kNone32) return std::nullopt;
    return entry->cacheCrc;
}

bool LoadWebIcon(ResourceId resource, QXIcon& icon) {
    // A world of version 480 reads its icons by the rules of 507 here, while one of 515 keeps its
    // own.
    const IconReadOptions options{.version = std::max<uint32_t>(WorldVersion(), kWebIconVersion)};
    const auto read = [&](const std::optional<std::vector<uint8_t>>& bytes) {
        if (!bytes || readIcon(IconSource(ByteView(*bytes)), icon, options) != IconReadResult::kRead) return false;
        if (icon.numTiles() > 1) SplitIntoTiles(icon);
        return true;
    };
    // The form made for browsers before, in the browsers' cache or the world's own.
    if (const std::optional<uint32_t> crc = GetRscCacheRef(resource)) {
        RscTable& resources = *world.resources;
        if (const CacheEntry* made = resources.FlashCache().FindByCrc(*crc)) {
            return read(resources.FlashCache().ReadContents(*made));
        }
        // Once a CRC is noted, it settles the outcome: if neither cache has the file, the read
        // fails and the source below is not tried.
        const InCache<CacheEntry> found = resources.FindEntryByCrc(*crc);
        return found && read(found.cache->ReadContents(*found.item));
    }
    const ResourceId source = PixelFormOf(resource);
    const CacheFile* file = world.resources->GetFile(source);
    if (!file || !IsPictureRscType(file->type)) return false;
    return read(world.resources->ReadContents(source));
}

uint32_t RegisterWebIconState(ResourceId resource, const QXGraphic& state, uint32_t& sheetIndex) {
    WebImagePool& pool = WebImages();
    WebImageRecord shape;
    shape.resource = resource;
    // The pool keys on the name for as long as the world lasts, though it may live only in the icon file.
    shape.state = state.name.empty() ? kNoId : InternPermanentString(state.name);
    shape.kind = state.IsMoving() ? WebImageRecord::Kind::kMovementState : WebImageRecord::Kind::kState;
    shape.stateFlags = static_cast<uint8_t>(state.flags.Bits());
    shape.loops = static_cast<uint16_t>(state.loop);
    shape.dirs = static_cast<uint8_t>(state.DirCount());
    shape.frames = static_cast<uint16_t>(state.FrameCount());
    // The first cell gives the size for the whole state; a state without cells keeps a size of 0
    // by 0.
    if (state.CellCount() > 0) {
        shape.width = static_cast<uint16_t>(state.At(0, 0).Bits().Width());
        shape.height = static_cast<uint16_t>(state.At(0, 0).Bits().Height());
    }
    shape.cycle = CycleOf(state);
    // A loop count of 0 is timed as a single round. With a cycle of 15, a count of 3 gives 45.
    shape.playTime = state.loop == 0 ? shape.cycle : shape.cycle * static_cast<float>(state.loop);

    uint32_t first = WebImageRecord::kNone32;
    uint32_t previous = WebImageRecord::kNone32;
    // The chain runs through all frames of one direction before the next direction begins, unlike
    // the sheet, which keeps the directions of a frame together.
    for (int dir = 0; dir < state.DirCount(); ++dir) {
        for (int frame = 0; frame < state.FrameCount(); ++frame) {
            const QXFrame& cell = state.At(frame, dir);
            WebImageRecord record = shape;
            record.dir = static_cast<uint8_t>(dir);
            record.frame = static_cast<uint16_t>(frame);
            record.delay = cell.delay;
            // For a state of 4 directions that starts at cell 10, direction 2 of frame 1 is cell
            // 10 + 2 + 1 * 4 = 16.
            record.sheetIndex = static_cast<uint16_t>(sheetIndex + dir + frame * state.DirCount());
            // At least 1, so that an empty cell does not cause a division by zero below.
            const int width = std::max(cell.Bits().Width(), 1);
            // The hotspot is a single pixel index, counted row by row: 70 in a cell 32 wide
            // becomes x 6, y 2. One outside the cell leaves both coordinates at none.
            if (cell.Hotspot() >= 0 && cell.Hotspot() < width * cell.Bits().Height()) {
                record.hotspotX = static_cast<uint16_t>(cell.Hotspot() % width);
                record.hotspotY = static_cast<uint16_t>(cell.Hotspot() / width);
            }
            const uint32_t id = pool.AddUnique(record);
            WebImageRecord* added = pool.Find(id);
            // When the pool is full the frame gets no record, and the chain simply links its
            // neighbours.
            if (!added) continue;
            pool.IncRef(id);
            if (first == WebImageRecord::kNone32) first = id;
            // The first record gets its own id here, which is how `BuildWebIconStateIndex`
            // recognises it.
            added->firstOfState = static_cast<uint16_t>(first);
            // For the first record `kNone32` narrows to 0xFFFF, which is `kNone16`, so it still
            // reads as none.
            added->previous = static_cast<uint16_t>(previous);
            if (WebImageRecord* before = pool.Find(previous)) before->next = id;
            previous = id;
        }
    }
    // Moves on by all the cells, even those that got no record, so the next state's indexes still
    // match the sheet.
    sheetIndex += static_cast<uint32_t>(state.CellCount());
    return first;
}

bool RegisterWebIconStates(ResourceId resource) {
    QXIcon icon;
    WebImagePool& pool = WebImages();
    WebIconEntry& entry = pool.EntryOf(resource);
    // Set before the check, so asking for a registered icon counts as a use too.
    entry.useTime = std::time(nullptr);
    if (entry.isRegistered) return false;
    if (!LoadWebIcon(resource, icon)) {
        entry.hasFailed = true;
        return false;
    }
    uint32_t sheetIndex = 0;
    for (const QXGraphic& state : icon.States()) {
        // Direction and frame stay 0, so this is the key of the state's first frame.
        WebImageRecord key;
        key.resource = resource;
        key.state = state.name.empty() ? kNoId : InternString(state.name);
        key.kind = state.IsMoving() ? WebImageRecord::Kind::kMovementState : WebImageRecord::Kind::kState;
        if (pool.FindKey(key)) {
            // The state has its records already, perhaps because an earlier state has the same
            // name and kind. Its cells still take up room in the sheet, so the index must pass
            // them.
            sheetIndex += static_cast<uint32_t>(state.CellCount());
        } else {
            RegisterWebIconState(resource, state, sheetIndex);
        }
    }
    WebImageRecord whole;
    whole.resource = resource;
    // An unnamed still state has this same key for its first frame. Nothing is added then, and
    // that frame's record stands for the whole icon.
    pool.AddUnique(whole);
    // Scans the pool, so it has to follow the loop that adds the records.
    BuildWebIconStateIndex(resource, pool, entry);
    entry.isRegistered = true;
    return true;
}

std::optional<uint32_t> ConvertWebIcon(ResourceId resource) {
    if (const std::optional<uint32_t> made = GetRscCacheRef(resource)) return made;
    WebIconEntry& entry = WebImages().EntryOf(resource);
    const ResourceId source = PixelFormOf(resource);
    const CacheFile* file = world.resources->GetFile(source);
    if (!file || !IsPictureRscType(file->type)) return std::nullopt;
    entry.useTime = std::time(nullptr);
    // The file's own CRC is noted and returned, and no copy is made.
    if (LoadsAsItIs(source, *file)) return entry.cacheCrc = file->crc;
    QXIcon icon;
    if (!LoadWebIcon(resource, icon)) return std::nullopt;
    const std::optional<IconFileBytes> native = writeIcon(IconType::kNative, icon);
    const std::optional<uint32_t> crc =
        native ? world.resources->FlashCache().AddBytes(ByteView(*native), "", RscType::kIcon) : std::nullopt;
    // A failure is not noted, so the next call tries the conversion again.
    if (crc) entry.cacheCrc = *crc;
    return crc;
}

std::optional<uint32_t> WholeWebIconRecord(ResourceId resource) {
    WebImageRecord whole;
    // Must build the same key as the `whole` record in `RegisterWebIconStates`, or the lookup
    // misses it.
    whole.resource = resource;
    return WebImages().FindKey(whole);
}

}  // namespace orvak::server
