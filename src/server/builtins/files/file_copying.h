#pragma once

#include <string>

#include "utils/bytes/byte_reader.h"

// The paths have passed the safety check, so they are absolute and free of links. A target's folders are made as
// needed, and a target that somebody else has locked is left as it is.

namespace orvak::server {

bool CopyBytesToFile(ByteView contents, const std::string& target);

/// The target is not touched unless there is a source, and that is another file.
bool CopyOneFile(const std::string& source, const std::string& target);

/// Copies all that is in one folder into another; both paths end with a separator. Links in the source are passed over,
/// as are named pipes, devices and sockets, and none in the target leads out of it. A file that cannot be copied is
/// logged and makes the result false, and the others are still copied.
bool CopyFolderTree(const std::string& source, const std::string& target);

}  // namespace orvak::server
