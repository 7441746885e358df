#pragma once

#include <cstdint>
#include <optional>

#include "net/links/net_msg.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/clients/server_client.h"

// What the parts of the browser's map sender (web_map_sender.h) share: the kinds of an object's entry, the compact
// ids, and the messages that one pass sends, each part's own.

namespace orvak::server::web_map {

inline constexpr uint16_t kNoCompactId = 0xFFFF;

/// The kind of an entry in messages 251 and 118, and its bits that say what follows.
enum class EntryKind : uint16_t {
    kLeft = 0,
    kNew = 1,
    kChanged = 2,
    kLocation = 0x4,
    kAppearance = 0x8,
    kPixelOffsets = 0x10,
    kStep = 0x20,
    kBounds = 0x40,
    kPlace = 0x80,
    kVisualContents = 0x100,
};

void PutCompactId(NetMsg& message, uint32_t id);
/// The state of a client that has one; the map sender is called for browsers alone.
WebClientState& StateOf(ServerClient& client);
/// Defines the appearance unless the browser has it. Gives the client, or null when it went away.
ServerClient* DefineAppearance(ClientId index, AppearanceId appearance);

// The objects (web_map_objects.cpp).

/// Refreshes all that the client sees; true when something changed or left.
bool ScanWebObjectsInView(ServerClient& client, std::optional<TurfPoint> centre);
/// The object section of message 251. Gives the number of entries, or nothing when the client went away.
std::optional<uint16_t> WriteWebObjEntries(ClientId index, NetMsg& message);

// The view (web_map_view.cpp).

/// Message 251. False when the client went away.
bool SendWebView(ServerClient& client, bool moved);

// The cells around the view (web_map_cells.cpp).

/// Message 250 of the cells inside the sent box that look different now. False when the client went away.
bool SendWebCells(ClientId index);
enum class BoxResult { kUnchanged, kMoved, kGone };
/// Messages 250 of the objs gone, 134 and 249, when the box around the centre is not the one sent.
BoxResult SendWebViewRect(ServerClient& client, TurfPoint centre);
/// Whether the centre lies where the sent box still holds what the client keeps around its view.
bool IsNearSentCentre(const ServerClient& client, TurfPoint centre);

// The verbs (web_map_verbs.cpp).

/// Message 210 of the verbs that the appearances shown offer, when they may have changed.
bool RefreshWebVerbs(ServerClient& client);

}  // namespace orvak::server::web_map
