#include "client/resources/icon_loading.h"

#include <utility>

#include "api/zalk_client.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "icons/model/icon_settings.h"
#include "platform/clocks.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/format.h"

namespace orvak::client {
namespace {

/// A read that fails may be tried once more, after the sweep has freed memory.
constexpr int kReadAttempts = 2;

IconReadOptions ReadOptions(const ZalkClientCore& client) {
    return {.version = client.world.server.worldVersion, .delayPercent = client.tick.clientTickLagMilliseconds};
}

bool IsIconStream(const IconFileBytes& file) {
    return getIconType(IconSource(file)) == IconType::kOperations;
}

std::string WriteTimeText(uint32_t seconds) {
    const std::optional<platform::LocalDate> date = platform::ToLocal(seconds);
    if (!date) return "an unknown date";
    return StrFormat("%04d-%02d-%02d %02d:%02d:%02d", date->year, date->month + 1, date->day, date->hour, date->minute,
                     date->second);
}

/// The end of a read into the front end's icon, which for a stream may come long after it began.
void FinishIconRead(ZalkClientCore& client, uint32_t id, const QXIcon& icon, bool stream) {
    if (stream) client.dispatcher.IconReadFinished();
    ResourceTable& resources = client.resources;
    ClientResource* record = resources.Get(id);
    if (!record) return InternalDebugPrinter("Failed to find cache file entry for icon %u\n", id);
    ClientWorld& world = client.world;
    record->loadTick = record->lastUsedTick = world.tick;
    record->flags.Clear(ResourceFlag::kIconReading);
    client.owner.IconLoaded_CIO(id);
    // The front end has now numbered the frames, whose numbers the tables keep.
    resources.BuildIconTables(id, icon);
    const bool hasPixels = icon.width > 0 && icon.height > 0;
    record->tileWidth = static_cast<uint16_t>(hasPixels ? icon.tileWidth() : world.geometry.iconWidth);
    record->tileHeight = static_cast<uint16_t>(hasPixels ? icon.tileHeight() : world.geometry.iconHeight);
    // A stream is played once: what it gave is kept in the cache, and read from there the next time.
    if (stream) resources.SaveIconToCache(id, icon);
    record->flags.Set(ResourceFlag::kIconLoaded);
    ++world.Appearances().counters.iconsLoaded;
    ++resources.iconsLoaded;
    resources.DeliverWaitingIcons(id);
    world.sweep.CheckTrigger();
}

/// Whether the sweep gave back memory, so that a failed read is worth another try.
bool SweepFreedMemory(ZalkClientCore& client) {
    const uint64_t before = client.world.Appearances().counters.reportedMemory;
    client.world.sweep.Run();
    return client.world.Appearances().counters.reportedMemory < before;
}

}  // namespace

ClientIconContext::ClientIconContext(ZalkClientCore& client)
    : IconContext(client.world.server.worldVersion, client.tick.clientTickLagMilliseconds), client(&client) {}

void ClientIconContext::Load(uint32_t id, LoadHandler handler) {
    client->resources.AwaitIcon(id, std::move(handler));
}

RefPtr<QXIcon> ClientIconContext::Check(uint32_t id) {
    const ClientResource* record = client->resources.Get(id);
    if (!record || !record->flags.Has(ResourceFlag::kIconLoaded) || record->flags.Has(ResourceFlag::kIconReading)) {
        return nullptr;
    }
    return RefPtr(client->owner.FindIconObject_CIO(id));
}

std::optional<IconFileBytes> ClientIconContext::File(uint32_t id) {
    return client->resources.Contents(id);
}

bool ClientIconContext::Save(uint32_t id, RefPtr<QXIcon> icon) {
    const ClientResource* record = client->resources.Get(id);
    // Only what was played is worth keeping: any other file is in the cache as it came.
    if (!icon || !record || record->PlainType() != RscType::kIconOperations) return false;
    return client->resources.SaveIconToCache(id, *icon).has_value();
}

bool LoadResourceIcon(ZalkClientCore& client, uint32_t id, ClientResource& record) {
    ResourceTable& resources = client.resources;
    if (record.flags.Has(ResourceFlag::kMissing)) {
        InternalDebugPrinter("Failed to find cache file entry for icon %u\n", id);
        return false;
    }
    resources.TakeConvertedIcon(record);
    for (int attempt = 1;; ++attempt) {
        IconFileBytes contents;
        const CacheEntry* entry = nullptr;
        if (!resources.OpenEntry(record.crc, contents, &entry)) {
            InternalDebugPrinter("Failed to find cache entry for icon %u\n", id);
            return false;
        }
        record.lastUsedTick = client.world.tick;
        QXIcon* icon = client.owner.GetIconObject_CIO(id);
        if (!icon) return false;
        icon->isNative = getNativeIcons();
        const bool stream = IsIconStream(contents);
        if (stream) {
            record.flags.Set(ResourceFlag::kIconReading);
            client.dispatcher.IconReadStarted();
        }
        auto callback = std::make_unique<IconContextCallback>(
            ClientIconContext(client),
            [&client, id, held = RefPtr(icon), stream](ClassyCallback&) { FinishIconRead(client, id, *held, stream); });
        // A stream waits for what it names, and finishes in the callback; any other file finishes within the read.
        if (readIcon(IconSource(contents), *icon, ReadOptions(client), std::move(callback)) !=
            IconReadResult::kFailed) {
            return true;
        }
        if (attempt < kReadAttempts && SweepFreedMemory(client)) continue;
        const std::string name = entry->name;
        const std::string_view extension = name.empty() ? GetRscExtByType(record.PlainType()) : std::string_view();
        InternalDebugPrinter("Failed to read icon file '%s%.*s' from cache (%u bytes written on %s)\n", name.c_str(),
                             static_cast<int>(extension.size()), extension.data(), entry->size,
                             WriteTimeText(entry->time).c_str());
        client.owner.ReleaseIcon_CIO(id, false);
        // What waits for it gets the file all the same, to make of it what it can.
        resources.DeliverWaitingIcons(id);
        return false;
    }
}

bool PlayIconStream(ZalkClientCore& client, uint32_t streamCrc, std::function<void(std::optional<uint32_t>)> done) {
    ResourceTable& resources = client.resources;
    IconFileBytes contents;
    if (!resources.OpenEntry(streamCrc, contents, nullptr)) return false;
    auto icon = MakeRef<QXIcon>();
    ++resources.playingStreams;
    auto callback = std::make_unique<IconContextCallback>(
        ClientIconContext(client), [&client, streamCrc, icon, done = std::move(done)](ClassyCallback&) {
            --client.resources.playingStreams;
            done(client.resources.CacheConvertedIcon(streamCrc, *icon));
        });
    if (readIcon(IconSource(contents), *icon, ReadOptions(client), std::move(callback)) == IconReadResult::kFailed) {
        --resources.playingStreams;
        InternalDebugPrinter("Failed to read icon file with CRC %X from cache\n", streamCrc);
        return false;
    }
    return true;
}

}  // namespace orvak::client
