#pragma once

#include <string>
#include <string_view>

#include "world_format/values/ids.h"

namespace orvak::server {

enum class LineEnd : bool { kNone, kAdded };

/// The text without its codes. One that ends in the code that continues the line gets no line end.
std::string TextForFile(std::string_view text, LineEnd lineEnd);

/// Appends that to the file of this name, making its folders, or to the server log for the empty name. False when the
/// safety rules or the system refuse.
bool AppendTextToFile(std::string_view text, StringId fileName, LineEnd lineEnd);

}  // namespace orvak::server
