#pragma once

#include <string_view>

#include "world_format/ids.h"

namespace orvak::server {

/// `file << text`: appends the text as a line, without its codes. The file with the empty name is `world.log`.
void OutputLineToFile(StringId fileName, std::string_view text);

}  // namespace orvak::server
