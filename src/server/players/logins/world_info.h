#pragma once

#include "net/protocol/to_client.h"

namespace orvak::server {

/// What every player is told of the world before its `New`. Its texts last until the world's strings change.
to_client::WorldInfo BuildWorldInfo();

/// Tells every player in the world, and every web request being answered, the world's new name, in the short form of
/// what `BuildWorldInfo` gives. The message is built once for all of them.
void BroadcastWorldInfoChange();

}  // namespace orvak::server
