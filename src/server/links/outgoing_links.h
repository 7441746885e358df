#pragma once

#include <cstddef>

#include "platform/io/sockets.h"

// The links that this world opens itself, to other worlds and to web servers, counted by the address that each
// connects to once its name is found. A world that asks one peer without end (while it owes an answer each topic
// takes a link of its own, and each fetch has one) would otherwise hold a descriptor for every request under way.
// World thread only.

namespace orvak::server {

/// The most links open from this world to one address at a time.
inline constexpr size_t kMostLinksToOneAddress = 32;

/// Takes a place for `holder` among the links open to the address that was found, every address of this machine's
/// loopback counted as one. A holder has one place at most: a new one takes the place of the last. False, and the
/// holder has none, when the places are all taken; the log says so once for each run of such refusals.
[[nodiscard]] bool TakeLinkPlace(const void* holder, const platform::SocketAddress& found);

/// Once the holder's link has closed, or never opened. Harmless for a holder with no place.
void LeaveLinkPlace(const void* holder);

}  // namespace orvak::server
