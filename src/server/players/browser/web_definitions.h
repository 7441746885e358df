#pragma once

#include <vector>

#include "server/players/browser/web_client_state.h"
#include "server/players/clients/server_client.h"

// The definitions that a browser must have before a message names them, each sent once to each browser: appearances
// (message 247) and the layouts of icons (207); with the browser's forms of the client's icon (231), the map's geometry
// (248) and the stat panels (221). World thread, or the map worker that owns the client.

namespace orvak::server {

/// Sends the definition unless the browser has it, with all that it names first. False when the client went away.
bool SendWebAppearance(ServerClient& client, AppearanceId appearance);
/// The same for an icon, and with `force` even when the browser has it. Nothing for a resource that is no icon.
bool SendWebIcon(ServerClient& client, ResourceId icon, bool force = false);

/// The icon of the client's own mouse pointer, when it differs from the one last sent.
void SendWebClientIcon(ServerClient& client);
/// The size of the map and of the client's view, in cells and pixels, as the browser lays it out.
void SendWebMapGeometry(ServerClient& client);
/// The panels as they are now, in full the first time and afterwards as the rows that changed.
void SendWebStatPanels(ServerClient& client, std::vector<WebClientState::StatPanel> panels);

}  // namespace orvak::server
