#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/links/byte_queue.h"
#include "net/links/socket_lib.h"
#include "platform/io/resolver.h"

/// What `SocketLib` keeps. For its own source files only.
namespace orvak {

/// A socket, from its first registration or read until it is closed.
struct SocketLib::Entry {
    SocketId socket = kNoSocket;
    SocketEvents mode;
    std::shared_ptr<SocketCallback> callback;  ///< Shared with a call under way, which may replace it.
    const void* owner = nullptr;

    bool watched = false;
    bool blocking = false;
    bool closeReported = false;

    bool dispatching = false;
    bool muted = false;  ///< A nested turn of the loop found it dispatching.
    Disposal deferredDisposal = Disposal::kNone;

    ByteQueue readAhead;
    bool readAheadScheduled = false;
    size_t readBudget = 0;     ///< What the call under way may still take from the system, so that others get a turn.
    size_t messageBudget = 0;  ///< How many more messages the call under way may begin.
    bool heldInputWaiting = false;  ///< Its link holds input that the last turn had no share left for.
};

struct SocketLib::Lookup {
    std::string host;
    uint16_t port = 0;
    LookupCallback callback;
    const void* owner = nullptr;
    std::optional<platform::Resolution> resolution;
};

}  // namespace orvak
