#pragma once

#include <memory>
#include <string_view>

#include "platform/files/lock_file.h"

namespace orvak {

/// The lock on a world file, held on its companion: every world that runs the file shares it for as long as it runs,
/// and a build that would replace the file takes it alone, so that it refuses while a world runs, as it does for the
/// world's resources. Null when the lock cannot be had in that mode, or the file is not there.
std::unique_ptr<platform::LockFile> HoldWorldFile(std::string_view worldPath, platform::LockMode mode);

}  // namespace orvak
