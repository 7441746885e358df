#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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
    bool readWatched = false;  ///< Whether the system is asked to announce its input.

    // Its part of the turn's share of input (see turn_share.cpp).
    size_t readBudget = 0;       ///< What the call under way may still take from the system, so that others get a turn.
    size_t messageBudget = 0;    ///< How many more messages the call under way may begin.
    bool systemDrained = false;  ///< The call under way has found the system's buffers empty.
    bool outOfShare = false;     ///< It was refused input for want of share, and waits for more whenever it reads.
    bool waitsForShare = false;  ///< It is among those that wait for a later turn, and the system does not announce it.
};

/// What all sockets together may read and begin of messages in a turn of the loop, and the sockets that were left with
/// input when it was spent, in their order: no other socket reads before them, and each turn serves them, each with
/// its part, so that however many there are, a turn handles no more than the share and a newcomer waits behind them for
/// a few turns at most.
struct SocketLib::TurnShare {
    std::optional<uint64_t> turn;  ///< The loop's turn that the figures below are left of.
    size_t messages = 0;
    size_t bytes = 0;
    std::deque<std::weak_ptr<Entry>> waiting;
    const Entry* serving = nullptr;  ///< The one that waited and is having its part now.
    Part servingPart{};              ///< What each of those that waited has in the present round.
    bool serveScheduled = false;
};

struct SocketLib::Lookup {
    std::string host;
    uint16_t port = 0;
    LookupCallback callback;
    const void* owner = nullptr;
    std::optional<platform::Resolution> resolution;
};

}  // namespace orvak
