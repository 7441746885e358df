#pragma once

#include <string>
#include <string_view>

namespace orvak::client {

class ZalkClientCore;

/// Completes the last word of the input line for the console's present state and hands the result to the front end.
/// `withHidden` offers the commands that begin with "." to lines that do not. A command for the world is completed by
/// the command parser, which may first ask the world; `fullExpand` lets it complete every word that it can.
std::string ExpandCommand(ZalkClientCore& client, std::string_view text, bool withHidden, bool fullExpand = false,
                          bool skipBuiltins = false);

}  // namespace orvak::client
