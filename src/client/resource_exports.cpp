// What the front end asks of the client's resources.

#include <cstdio>
#include <string>
#include <vector>

#include "api/zalk_client.h"
#include "client/display/expansion/icon_frames.h"
#include "client/zalk_client_core.h"
#include "platform/files/file_system.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/files/locations.h"
#include "world_format/values/direction.h"

namespace orvak {

bool ZalkClient::LookupSound(uint32_t resourceId) {
    client::ResourceTable& resources = core->resources;
    const client::ClientResource* record = resources.Get(resourceId);
    if (!record || record->flags.Has(client::ResourceFlag::kMissing)) return false;
    std::vector<uint8_t> contents;
    const CacheEntry* entry = nullptr;
    if (!resources.OpenEntry(record->crc, contents, &entry)) return false;
    std::FILE* file = resources.AcquireTempFile();
    if (!file) return false;
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    std::rewind(file);
    if (written) {
        LoadSound_CIO(resourceId, static_cast<uint8_t>(PlainRscType(entry->type)), file,
                      static_cast<uint32_t>(contents.size()));
    }
    resources.ReleaseTempFile(file);
    return written;
}

uint32_t ZalkClient::GetIconDefaultFrame(uint32_t resourceId, uint16_t* width, uint16_t* height) const {
    TraceCheckpoint();
    const client::ClientWorld& world = core->world;
    const client::FrameSource frames{.animations = world.iconAnimations,
                                     .resources = world.iconResources,
                                     .iconWidth = world.geometry.iconWidth,
                                     .iconHeight = world.geometry.iconHeight};
    // Only a loaded icon has frames; one that is not is left alone, not asked for.
    const client::FrameResult frame =
        client::BuildAtomIcon(frames, resourceId, kSouth, kSouth, "", false, true, false, 0);
    if (width) *width = frame.width;
    if (height) *height = frame.height;
    return frame.icon;
}

void ZalkClient::SetLocalSkinPath(std::string_view folder) {
    core->lookups.localSkinFolder = folder;
}

int ZalkClient::ImportResources(std::string_view path) {
    TraceCheckpoint();
    return static_cast<int>(core->resources.ImportCacheFile(path));
}

bool ZalkClient::ResetCache() {
    TraceCheckpoint();
    core->resources.CloseCache();
    const std::string cache = GetRscFile(client::ResourceTable::kCacheName);
    const bool deleted = platform::RemoveFile(cache);
    if (const std::string folder = GetRscFile(""); !folder.empty()) {
        static_cast<void>(platform::RemoveTree(folder));
        static_cast<void>(platform::MakeFolders(folder));
    }
    core->resources.OpenCache(cache);
    return deleted;
}

void ZalkClient::ResetIcons() {
    core->resources.ResetIcons();
}

int32_t ZalkClient::GetKeepTime(uint32_t resourceId) const {
    const client::ClientResource* record = core->resources.Get(resourceId);
    return record ? static_cast<int32_t>(record->keepTime) : 0;
}

bool ZalkClient::Render_CIO(client::MapIconList* /*icons*/, PixBits& /*image*/) {
    // The front end draws; one that does not leaves the picture undrawn.
    return false;
}

}  // namespace orvak
