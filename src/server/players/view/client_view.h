#pragma once

#include <cstdint>
#include <optional>

#include "server/model/world/turf_map.h"
#include "server/players/clients/server_client.h"

// The part of the map that a client shows. Replacing an eye releases the old one, which may run its `Del`.

namespace orvak::server {

/// The view's size, lazy eye and perspective as the world sets them.
void ApplyWorldViewDefaults(ServerClient& client);

/// In tiles, and cut down to what a view may have. `setting` is what `client.view` reads as; null derives it.
void SetClientViewSize(ServerClient& client, int width, int height, Value setting = kNullValue);
void SetClientLazyEye(ServerClient& client, Value setting);
void SetClientEye(ServerClient& client, Value eye);
void SetClientEdgeLimit(ServerClient& client, StringId text);

void SendMapGeometry(ServerClient& client);

/// The next update must start from nothing.
void ForgetClientView(ServerClient& client);

/// Works out the window, its pixel offsets and the virtual eye from where the eye is now.
void PrepareClientView(ServerClient& client);

/// Brings a lazy view's centre to the eye.
void RecentreLazyEye(ServerClient& client);

/// Nothing while the eye is off the map.
std::optional<TurfPoint> GetViewCentre(const ServerClient& client);

/// `client.bounds`, in pixels from 1.
struct ViewBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int z = 0;
};

std::optional<ViewBounds> GetClientViewBounds(ServerClient& client);

/// Brings `view.seen` up to date with what draws into the view from afar. What has left it stays, marked as gone, until
/// the next scan.
void ClientViewScan(ServerClient& client, TurfPoint centre);

}  // namespace orvak::server
