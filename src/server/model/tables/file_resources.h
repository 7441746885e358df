#pragma once

#include <string_view>

#include "world_format/values/ids.h"

namespace orvak::server {

/// Stores a file on disk among the world's resources, under the name given. `kNoId` when it cannot be read; a file that
/// the world may not read is a runtime error.
ResourceId AddFileResource(std::string_view path);

}  // namespace orvak::server
