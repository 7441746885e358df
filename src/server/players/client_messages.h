#pragma once

#include <cstddef>
#include <cstdint>

#include "net/protocol/message_codec.h"
#include "server/model/world/object_records.h"
#include "server/players/clients/server_client.h"

// What the links hand to the world. Each may run script code and drop the client.

namespace orvak::server {

/// Any message that the link does not answer itself. Its body must stay as it is until the call returns.
void RouteClientMessage(MessageView message, ClientId index);

/// Counts a message that can make the server work hard against the client's budget. False when that was the last of
/// it, and the client is to be dropped.
bool ConsumeMessageBudget(ServerClient& client);
/// Whether `count` such messages, come at once, would leave some of the client's budget, spending none of it. A
/// link that hands the world its messages in later turns asks this as they come, so that a flood is seen however
/// slowly the world takes them.
bool HasMessageBudgetFor(ServerClient& client, size_t count);

/// The file that `ClientLink::ExpectTopicFile` asked for has arrived, or has failed to, with `kNoId`.
void DeliverTopicFile(ClientId index, ResourceId file);

/// An `OutgoingFile` did not get through.
void FileSendFailed(ClientId index, uint32_t request);

}  // namespace orvak::server
