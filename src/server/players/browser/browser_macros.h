#pragma once

#include <string_view>
#include <vector>

#include "server/players/clients/server_client.h"

// A browser's keys are bound on the server: by the world's client script, by the macro sets of its skin, and by the
// keys of movement that every player has. World thread only.

namespace orvak::server {

/// Keys are the same in any letter case, and with or without a last "+OLDSTYLE".
bool SameMacroKey(std::string_view a, std::string_view b);

/// Adds the macro to its set or, when the set binds the key already, replaces it if asked.
void AddClientMacro(std::vector<BrowserMacro>& macros, BrowserMacro macro, bool replace);

/// Sends the browser its macro sets (message 208), when there are any. For the login of a browser.
void SendWebMacros(ServerClient& client);

/// The id form of a text for the browser's page: lower-case letters, digits, "." and "_" only.
std::string WebElementId(std::string_view text);

}  // namespace orvak::server
