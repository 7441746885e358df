#pragma once

#include <sys/types.h>

#include <optional>

namespace orvak::platform {

/// Who owns the far end of a TCP connection that a program of this machine made to one of its loopback addresses:
/// the user of the socket it connected from. Nothing when the peer is elsewhere, when no program holds that socket any
/// longer, or the system does not tell.
std::optional<uid_t> LoopbackPeerOwner(int fd);

/// Whether the far end is a program of the user that this process runs as, connected from 127.0.0.1: one of this
/// machine's programs that may act as this process's own. Any other user's program is not, nor is one that connects
/// from another loopback address.
bool IsLocalPeerOfOwnUser(int fd);

}  // namespace orvak::platform
