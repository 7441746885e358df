#pragma once

#include <cstdint>

#include "net/protocol/message_codec.h"
#include "server/model/objects/object_records.h"

// What the links hand to the world. Each may run script code and drop the client.

namespace orvak::server {

/// Any message that the link does not answer itself. Its body must stay as it is until the call returns.
void RouteClientMessage(MessageView message, ClientId index);

/// The file that `ClientLink::ExpectTopicFile` asked for has arrived, or has failed to, with `kNoId`.
void DeliverTopicFile(ClientId index, ResourceId file);

/// An `OutgoingFile` did not get through.
void FileSendFailed(ClientId index, uint32_t request);

}  // namespace orvak::server
