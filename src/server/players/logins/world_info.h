#pragma once

#include "net/protocol/to_client.h"

namespace orvak::server {

/// What every player is told of the world before its `New`. Its texts last until the world's strings change.
to_client::WorldInfo BuildWorldInfo();

}  // namespace orvak::server
