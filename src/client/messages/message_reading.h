#pragma once

#include <optional>
#include <utility>

#include "client/zalk_client_core.h"
#include "net/links/net_msg.h"
#include "net/protocol/map_messages.h"
#include "net/protocol/message_codec.h"
#include "utils/diagnostics/debug_io.h"

// What the handlers of the world's messages share: the layout of the world that this client talks to, the one way to
// read a message into its struct, and the one way to answer.

namespace orvak::client {

inline WireFormat FormatOf(const ZalkClientCore& client) {
    const ServerVersions& server = client.world.server;
    // The world's compile version comes with its session setup; until then the masks are taken as wide.
    return {.wideVerbIds = server.wideVerbIds,
            .wideRecordIds = server.wideIds,
            .wideTypeMasks = server.worldVersion == 0 || server.worldVersion >= kWideTypeMasksSince};
}

inline to_client::PeerVersion PeerOf(const ZalkClientCore& client) {
    return {.version = client.world.server.version, .build = client.world.server.build};
}

/// The message read into its struct, which may come with what its layout hangs on. A body that is cut short, or that
/// names an id that no table can hold, is reported once and gives nothing: no part of it is acted on.
template <typename Fields>
std::optional<Fields> ReadMessage(ZalkClientCore& client, const NetMsg& message, Fields prototype = {}) {
    std::optional<Fields> fields = DecodeMessage(message.Body(), FormatOf(client), std::move(prototype));
    if (!fields) {
        InternalBugPrinter("Message %hu from the world could not be read (%u bytes)\n", message.type.number,
                           message.Length());
    }
    return fields;
}

/// Sends while a game connection is open; otherwise the message is dropped.
inline bool SendToWorld(ZalkClientCore& client, const NetMsg& message) {
    return client.sendToWorld && client.sendToWorld(message);
}

template <typename Fields>
bool SendToWorld(ZalkClientCore& client, Fields fields) {
    return SendToWorld(client, NetMsg(EncodeMessage(std::move(fields), FormatOf(client))));
}

}  // namespace orvak::client
