#pragma once

#include <string_view>

namespace orvak::client {

class ZalkClientCore;

/// The console's help on a topic: a console command, "@" and a key command, "$" and a hub command, or, for an empty
/// topic, what the present prompt takes.
void PrintHelp(ZalkClientCore& client, std::string_view topic);

}  // namespace orvak::client
