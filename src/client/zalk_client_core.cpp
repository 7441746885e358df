#include "client/zalk_client_core.h"

#include "api/zalk_client.h"
#include "client/messages/sound_queue.h"
#include "icons/formats/icon_files.h"
#include "icons/model/icon.h"
#include "net/protocol/to_server.h"

namespace orvak::client {

namespace {
ZalkClientCore* theClient = nullptr;
}  // namespace

ZalkClientCore* TheClient() {
    return theClient;
}

ZalkClientCore::ZalkClientCore(ZalkClient& owner, TimeLib& timers) : owner(owner), timers(timers) {
    theClient = this;
    sendToWorld = [this](const NetMsg& message) { return connection.Send(message); };
    resources.events.required = [this](bool requested) {
        // Worlds from this version on wait for the word that the resources are there before the login goes on.
        constexpr uint32_t kVersionAwaitingResources = 402;
        if (requested && world.server.version >= kVersionAwaitingResources) {
            connection.Send(to_server::ResourcesReady{});
        }
    };
    world.sweepResources = &resources;
    resources.loadIcon = [this](uint32_t id, ClientResource& record) { return LoadResourceIcon(id, record); };
    resources.unloadIcon = [this](uint32_t id) { this->owner.ReleaseIcon_CIO(id, true); };
    display.findIcon = [this](uint32_t id) -> const QXIcon* { return this->owner.FindIconObject_CIO(id); };
    resources.lookupSound = [this](uint32_t id) { this->owner.LookupSound(id); };
    resources.events.arrived = [this](uint32_t id, const ClientResource& record) {
        const RscType type = record.PlainType();
        if (type == RscType::kMusic || type == RscType::kSound) {
            dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kMoreResources));
            PlayQueuedSounds(*this, id);
        } else if (IsPictureRscType(type)) {
            dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kResources));
        }
        RunReceivedFiles(*this, id);
    };
}

bool ZalkClientCore::LoadResourceIcon(uint32_t id, ClientResource& record) {
    std::vector<uint8_t> contents;
    const CacheEntry* entry = nullptr;
    if (!resources.OpenEntry(record.crc, contents, &entry)) {
        InternalDebugPrinter("Failed to find cache entry for icon %u\n", id);
        return false;
    }
    record.lastUsedTick = world.tick;
    QXIcon* icon = owner.GetIconObject_CIO(id);
    if (!icon) return false;
    const IconReadResult read = readIcon(IconSource(ByteView(contents)), *icon, {.version = world.server.worldVersion});
    if (read != IconReadResult::kRead) {
        const std::string name = entry->name.empty() ? std::string(GetRscExtByType(record.PlainType())) : entry->name;
        InternalDebugPrinter("Failed to read icon file '%s' from cache (%u bytes)\n", name.c_str(), entry->size);
        owner.ReleaseIcon_CIO(id, false);
        return false;
    }
    record.loadTick = world.tick;
    record.tileWidth = static_cast<uint16_t>(icon->tileWidth());
    record.tileHeight = static_cast<uint16_t>(icon->tileHeight());
    if (record.tileWidth == 0 || record.tileHeight == 0) {
        record.tileWidth = world.geometry.iconWidth;
        record.tileHeight = world.geometry.iconHeight;
    }
    owner.IconLoaded_CIO(id);
    ++world.Appearances().counters.iconsLoaded;
    world.CheckSweepTrigger();
    return true;
}

ZalkClientCore::~ZalkClientCore() {
    if (theClient == this) theClient = nullptr;
}

void ZalkClientCore::AddToProfile(unsigned category, uint64_t time) {
    if (category >= kProfileCategories) return;
    ZalkLocker lock(profileLock);
    profile.totals[category] += time;
    ++profile.counts[category];
}

ZalkClientCore::Profile ZalkClientCore::ReadProfile() {
    ZalkLocker lock(profileLock);
    return profile;
}

void ZalkClientCore::ResetProfile() {
    ZalkLocker lock(profileLock);
    profile = {};
}

}  // namespace orvak::client
