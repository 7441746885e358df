#pragma once

#include <optional>

#include "net/hub/messages/hub_messages.h"
#include "net/links/net_msg.h"
#include "net/protocol/message_codec.h"

// A hub message is a struct that names its `HubMsg` and lists its fields once, for the link and the hub alike, as the
// game protocol's messages do (see net/protocol/message_codec.h). The link scrambles a message after it is encoded and
// unscrambles it before it is decoded.

namespace orvak {

/// Under the type that the struct names, or under `type` for a message that travels under several.
template <typename Fields>
NetMsg EncodeHubMessage(Fields fields, HubMsg type = Fields::kType) {
    MessageWriter writer(WireFormat{});
    fields.Layout(writer);
    return NetMsg(type, writer.Take());
}

/// Nothing for a body that is cut short, which is reported and marks the message's error, as a read past its end
/// does: the link that received it closes. The texts point into the message, which must outlive them.
template <typename Fields>
std::optional<Fields> DecodeHubMessage(const NetMsg& message) {
    std::optional<Fields> fields = DecodeMessage<Fields>(message.Body());
    if (!fields) NetMsgReader(message).ReportCutShort();
    return fields;
}

/// A hub message without a body.
template <HubMsg kHubMsg>
struct HubSignal {
    static constexpr HubMsg kType = kHubMsg;
    void Layout(auto&) {}
};

}  // namespace orvak
