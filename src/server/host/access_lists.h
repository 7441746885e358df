#pragma once

// The front end's hold on the bans and the friends lists.

namespace orvak::server {

/// From now on, a change to either set of settings is reported and applied to those who are connected.
void WatchAccessLists();

/// Stops that, and forgets what has been read.
void ForgetAccessLists();

}  // namespace orvak::server
