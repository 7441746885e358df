#pragma once

#include <cstdint>
#include <span>

#include "net/links/net_msg.h"
#include "net/protocol/message_type.h"

namespace orvak::client {

class ZalkClientCore;

/// What a message changed, for the refresh that follows a burst of messages.
enum class RefreshBit : uint8_t {
    kMap = 0x01,  ///< The map, the atoms in view or the verbs.
    kObjAppearance = 0x02,
    kMob = 0x04,
    kResources = 0x08,
    kMoreResources = 0x10,
    kContents = 0x20,    ///< The player's contents.
    kAppearance = 0x40,  ///< An appearance definition, or the look of the player's atoms.
};

/// The bits that change what the map shows.
inline constexpr uint8_t kDisplayRefreshBits = 0x4E;
/// The bits that rebuild the verb panel.
inline constexpr uint8_t kVerbPanelRefreshBits = 0x61;

/// One row of the dispatcher: the handler of one server message, which reads the body through a `NetMsgReader` and may
/// stop early, since older worlds send shorter bodies. `refreshAfter` is set once the handler has returned.
struct MessageHandler {
    MessageType type;
    void (*handle)(ZalkClientCore& client, const NetMsg& message);
    uint8_t refreshAfter = 0;
};

/// A table of rows, one for each message of a family. A type appears in one family only.
using MessageFamily = std::span<const MessageHandler>;

}  // namespace orvak::client
