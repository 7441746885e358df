#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol/to_server.h"
#include "server/model/values/owned_value.h"

namespace orvak::server {

/// How a text argument of a queued command becomes a value.
enum class QueuedText : uint8_t {
    kFiltered = 0,  ///< Its text macros are translated.
    kPlain = 1,
};

/// An argument of a queued command: a value, or a text that becomes one when the command runs.
struct QueuedArgument {
    OwnedValue value;
    std::optional<std::string> text;
    QueuedText textKind = QueuedText::kFiltered;

    friend bool operator==(const QueuedArgument& a, const QueuedArgument& b) {
        return a.value.Get() == b.value.Get() && a.text == b.text && a.textKind == b.textKind;
    }
};

/// A command that the server put together for a player whose program leaves that to it: a verb, a step or a mouse
/// action, waiting for its turn.
struct QueuedCommand {
    to_server::CommandKind kind = to_server::CommandKind::kVerb;
    uint32_t proc = kNoId;  ///< A verb's proc; a step's direction; for `kMouseProc`, the string id of the proc's name.
    OwnedValue target;
    std::vector<QueuedArgument> arguments;
    bool isImmediate = false;  ///< It runs at once, and does not count as the player's command of the tick.

    /// A repeat of the same command, which the queue need not hold twice.
    friend bool operator==(const QueuedCommand& a, const QueuedCommand& b) {
        return a.kind == b.kind && a.proc == b.proc && a.target.Get() == b.target.Get() && a.arguments == b.arguments;
    }
};

}  // namespace orvak::server
