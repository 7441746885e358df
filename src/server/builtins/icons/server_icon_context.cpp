/*
 * Gives the icon code its view of the world: the pixels of records that the store keeps, the bytes
 * of icon files, and the frame delay.
 */
#include "server/builtins/icons/server_icon_context.h"

#include <cmath>

#include "server/builtins/icons/icon_store.h"
#include "server/model/world/world.h"
#include "utils/numbers/conversions.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {

uint32_t IconDelayPercent() {
    return FloatToU32Clamped(std::round(world.tickLag * kUnchangedDelayPercent));
}

bool HasIconType(ResourceId resource) {
    const CacheFile* file = world.resources->GetFile(resource);
    return file && IsPictureRscType(file->type) && world.resources->GetEntry(resource);
}

// The flag needs `playing` to be the very record kept for its resource; another record of the same
// resource does not count.
ServerIconContext::ServerIconContext(const IconRecord* playing)
    : IconContext(WorldVersion(), IconDelayPercent()),
      isReadingFile(playing && Icons().FindFileRecord(playing->Resource()).get() == playing) {}

RefPtr<QXIcon> ServerIconContext::Check(uint32_t id) {
    const IconRecordPtr record = Icons().FindFileRecord(id);
    // While a file is being read, a kept record gives only the pixels it already has, as decoding
    // two recipes that name each other would not end.
    if (record && !isReadingFile) record->Pixels();
    if (record && record->IsUnreadable()) hasMetUnreadable = true;
    return record ? record->CurrentPixels() : nullptr;
}

std::optional<IconFileBytes> ServerIconContext::File(uint32_t id) {
    return HasIconType(id) ? world.resources->ReadContents(id) : std::nullopt;
}

}  // namespace orvak::server
