#pragma once

#include <string>
#include <string_view>

namespace orvak::client {

class ZalkClientCore;

/// Completes the last word of the input line for the console's present state and hands the result to the front end.
/// `withHidden` offers the commands that begin with "." to lines that do not.
std::string ExpandCommand(ZalkClientCore& client, std::string_view text, bool withHidden);

}  // namespace orvak::client
