#pragma once

#include "net/protocol/to_client.h"
#include "server/model/values/value_array.h"
#include "server/players/clients/server_client.h"

// Values as a client is shown them, in a stat panel or a control: a datum by its picture or its text, a list by its
// items to a depth of two.

namespace orvak::server {

/// A datum is shown as its picture or its text, which may run script code. `texts` keeps what the result points to.
to_client::ShownValue<> DescribeValue(Value value, ValueArray& texts);

/// Whether the client reads a shown list with its items, and a shown resource: a browser does, and a program from
/// version 507 on.
bool ReadsShownLists(const ServerClient& client);

/// What a client that does not is to be shown instead: a list without its items, and null for a resource.
void FitShownValueForOlderClients(to_client::ShownValue<>& shown);

}  // namespace orvak::server
