#pragma once

#include <optional>
#include <string_view>

#include "net/protocol/message_codec.h"
#include "server/players/clients/server_client.h"

namespace orvak::server {

/// That of the running world's links.
WireFormat WorldWireFormat();

/// A logged-in client first hears of the resources that are new to it. Nothing is sent while a world loads.
void SendToClient(ServerClient& client, MessageView message);

template <typename Fields>
requires requires {
    Fields::kType;
}
void SendToClient(ServerClient& client, Fields fields) {
    SendToClient(client, EncodeMessage(std::move(fields), WorldWireFormat()));
}

/// Announces the resources that the client has not heard of, even when there are none.
void SendResourceList(ServerClient& client);

/// These drop the client afterwards.
void SendGoodbye(ClientId index, GoodbyeReason reason, uint32_t neededVersion = 0);

/// Says goodbye to those who have logged in, and drops the others.
void DropAllClients();
void AcknowledgeQuit(ClientId index);

/// Reports a message that the client had no business sending, and throws it out.
void RejectUnexpectedMessage(ClientId index, MessageView message);

/// For the players with these keys, which commas part, that hold their keys' rights; or for everybody.
void SendHostMessage(std::optional<std::string_view> recipients, std::string_view message);

/// Tells every client of the world's new port.
void BroadcastPort(uint32_t port);

}  // namespace orvak::server
