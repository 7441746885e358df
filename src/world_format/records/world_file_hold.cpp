#include "world_format/records/world_file_hold.h"

#include <string>

#include "utils/files/files.h"
#include "utils/files/path_lookup.h"

namespace orvak {

std::unique_ptr<platform::LockFile> HoldWorldFile(std::string_view worldPath, platform::LockMode mode) {
    if (!IsFile(worldPath)) return nullptr;
    // By the real path, so that a world run through a link holds the same lock as a build of the file.
    auto hold = std::make_unique<platform::LockFile>(GetRealPath(worldPath) + std::string(platform::kLockFileSuffix));
    return hold->TryLock(mode) ? std::move(hold) : nullptr;
}

}  // namespace orvak
