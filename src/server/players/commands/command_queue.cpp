/*
 * Holds back the commands of each client in `client.commandQueue` and runs them from the front, at
 * most one that is not immediate per world tick. `QueueClientCommand` adds a command and at once
 * tries to run what is due; `RunQueuedCommandsOfClients` picks up the rest on later ticks.
 * `client.commandTick` remembers the tick of the last such command and is what makes the next one
 * wait.
 */
#include "server/players/commands/command_queue.h"

#include <algorithm>

#include "server/model/values/strings.h"
#include "server/model/values/value_array.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/verb_commands.h"

namespace orvak::server {
namespace {

using to_server::CommandKind;

constexpr size_t kMostWaiting = 4;

// A client that last ran a command at tick 20 gets its next turn at tick 21. One that has run none
// yet need not wait.
bool IsTurnOf(const ServerClient& client, const QueuedCommand& command) {
    return command.isImmediate || !client.commandTick || *client.commandTick < world.ticks;
}

// Text becomes a string value only when the command runs, not while it waits. A value that has
// ceased to exist in the meantime is passed as null.
OwnedValue ValueOfArgument(const QueuedArgument& argument) {
    if (argument.text) {
        const StringId text = argument.textKind == QueuedText::kFiltered ? InternStringFiltered(*argument.text)
                                                                         : InternString(*argument.text);
        return OwnedValue(MakeStringValue(text));
    }
    return OwnedValue(ValueRefExists(argument.value.Get()) ? argument.value.Get() : kNullValue);
}

void RunQueuedCommand(ServerClient& client, const QueuedCommand& command) {
    // These own the argument values for the whole call, and `rooted` covers the span that the
    // script code is handed.
    std::vector<OwnedValue> held;
    for (const QueuedArgument& argument : command.arguments) held.push_back(ValueOfArgument(argument));
    ValueArray values;
    for (const OwnedValue& value : held) values.Push(value.Get());
    const RootedSpan rooted(values);
    const Value target = ValueRefExists(command.target.Get()) ? command.target.Get() : kNullValue;
    switch (command.kind) {
        case CommandKind::kMove:
        case CommandKind::kMoveAgain: return RunClientCommand(client, {.kind = command.kind, .verb = command.proc});
        case CommandKind::kVerb: return RunVerbWithValues(client, command.proc, target, values);
        default: return RunMouseAction(client, command.kind, command.proc, target, values);
    }
}

}  // namespace

void QueueClientCommand(ServerClient& client, QueuedCommand command) {
    std::deque<QueuedCommand>& queue = client.commandQueue;
    // An immediate command is exempt both from the limit and from the check for repeats. The
    // repeat check looks at the last entry alone, so the same command may wait twice with another
    // between.
    const bool isDropped =
        !command.isImmediate && (queue.size() >= kMostWaiting || (!queue.empty() && queue.back() == command));
    if (!isDropped) queue.push_back(std::move(command));
    if (!queue.empty() && IsTurnOf(client, queue.front())) RunQueuedClientCommands(client);
}

void RunQueuedClientCommands(ServerClient& client) {
    // The script code that a command runs may drop the client, so after each one the client is
    // looked up again through the ticket, and the loop ends when it is gone.
    const ClientTicket ticket(client);
    for (ServerClient* present = &client; present; present = ticket.Find()) {
        std::deque<QueuedCommand>& queue = present->commandQueue;
        // The front decides for the whole queue: while its turn has not come, nothing behind it
        // runs. Without a mob the commands stay queued.
        if (!present->GetMobRecord() || queue.empty() || !IsTurnOf(*present, queue.front())) return;
        // The command leaves the queue and the tick is marked before it runs, so script code that
        // queues another command for this client cannot run this one twice or gain a second turn.
        // With a move, an immediate command and a verb waiting at tick 7, the first two run now
        // and the verb at tick 8.
        const QueuedCommand command = std::move(queue.front());
        queue.pop_front();
        if (!command.isImmediate) present->commandTick = world.ticks;
        RunQueuedCommand(*present, command);
    }
}

void RemoveQueuedCommand(ServerClient& client, CommandKind kind, uint32_t proc) {
    std::deque<QueuedCommand>& queue = client.commandQueue;
    const auto found =
        std::ranges::find_if(queue, [&](const QueuedCommand& c) { return c.kind == kind && c.proc == proc; });
    if (found != queue.end()) queue.erase(found);
}

void RunQueuedCommandsOfClients() {
    // Goes by index and asks for the limit and the client anew each time, since the commands may
    // change who is connected.
    for (ClientId index = 0; index < ClientIndexLimit(); ++index) {
        if (ServerClient* client = GetServerClient(index); client && !client->commandQueue.empty()) {
            RunQueuedClientCommands(*client);
        }
    }
}

}  // namespace orvak::server
