#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "utils/files/files.h"

namespace orvak::server {

/// Opens a file empty, making its folders, and takes its exclusive lock: give it to `UnlockFile` before it is closed.
/// Null on failure. A file that somebody else has locked is left as it is.
UniqueFile OpenLockedForWrite(std::string_view path);

/// Copies all that is in one folder into another; both paths end with a separator. A file that cannot be copied is
/// logged and makes the result false, and the others are still copied.
bool CopyFolderTree(const std::string& source, const std::string& target);

}  // namespace orvak::server
