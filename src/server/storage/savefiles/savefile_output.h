#pragma once

#include <cstdint>
#include <string>

#include "world_format/value.h"

namespace orvak::server {

/// `F << value` and `F["name"] << value`: the target is a savefile or one of its entries. False when it fails.
[[nodiscard]] bool OutputToSavefile(Value target, Value value);

/// Writes out what has changed, and gives the path of the file. Empty when there is none.
std::string FlushSavefileToDisk(uint32_t savefile);

}  // namespace orvak::server
