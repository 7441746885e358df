#pragma once

#include <sys/types.h>

#include <optional>

namespace orvak::platform {

/// Who owns the far end of a TCP connection that a program of this machine made to one of its loopback addresses:
/// the user of the socket it connected from. Nothing when the peer is elsewhere, or the system does not tell.
std::optional<uid_t> LoopbackPeerOwner(int fd);

}  // namespace orvak::platform
