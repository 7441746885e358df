#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "net/hub/messages/hub_messages.h"
#include "net/hub/messages/hub_wire.h"
#include "net/links/net_file.h"
#include "net/links/net_msg.h"
#include "utils/containers/ref_counted.h"

namespace orvak {

class WendaxClient;

/// What a request's answer is handed to: a status (`hub_status`: above 0 success) and the hub's text.
using HubReplyCallback = std::function<void(int8_t status, std::string_view text)>;

/// A reply callback that is a plain function, which a link can tell apart from others (`CancelCallbacks`).
using HubReplyFunction = void (*)(int8_t status, std::string_view text);

/// A callback that takes the reply and does nothing with it.
inline HubReplyCallback IgnoreReply() {
    return [](int8_t, std::string_view) {};
}

/// A request on behalf of a local program: notices for it go to the program.
struct HubForward {
    int32_t target = -1;
    uint32_t value = 0;
};

/// One request in a hub link's queue, which owns it.
struct HubRequest {
    HubRequest(NetMsgType type, HubReplyCallback callback, const void* context = nullptr)
        : message(type), callback(std::move(callback)), context(context), requestType(type.number) {}

    NetMsg message;
    RefPtr<NetFile> upload;     ///< Sent in place of the message.
    RefPtr<NetFile> download;   ///< Asked for in place of the message.
    uint32_t keyOffset = 0;     ///< Added to the link key when the request is scrambled.
    HubReplyCallback callback;  ///< Empty: the answer is the dispatcher's.
    const void* context;        ///< Tells the caller's requests apart, for cancelling.
    std::unique_ptr<HubForward> forward;
    bool unsent = true;  ///< Set again whenever the request must be resent.
    bool keyCreation = false;
    bool loginClass = false;  ///< Connection failures are reported through the login slots.
    uint16_t requestType;
    bool noReply = false;  ///< Removed as soon as it is sent.
    int64_t sentTime = 0;
    int64_t queuedTime = 0;
    bool sendComputerId = false;  ///< The computer identifier must precede it.

    HubMsg Type() const { return static_cast<HubMsg>(requestType); }
};

/// A request whose body is `fields`, under their type or under `type` for a body that several requests share.
template <typename Fields>
std::unique_ptr<HubRequest> MakeHubRequest(Fields fields, HubReplyCallback callback, const void* context = nullptr,
                                           HubMsg type = Fields::kType) {
    auto request = std::make_unique<HubRequest>(type, std::move(callback), context);
    request->message = EncodeHubMessage(std::move(fields), type);
    return request;
}

}  // namespace orvak
