#pragma once

#include "server/model/objects/object_records.h"

// Who may come in, and stay. Both may run script code and drop clients.

namespace orvak::server {

/// Asks the host's lists and the world's `IsBanned`. A client that passes goes on with its login.
void CheckClientAccess(ClientId index);

/// After the host has changed its bans, its friends or its restrictions.
void RecheckClientAccess();

}  // namespace orvak::server
