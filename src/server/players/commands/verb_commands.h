#pragma once

#include "net/protocol/to_server.h"
#include "server/players/clients/server_client.h"
#include "server/players/commands/typed_names.h"

// What a player does: verbs, steps, clicks and typed lines. Whatever the player may not do is dropped in silence. Each
// may run script code and drop the client.

namespace orvak::server {

void RunClientCommand(ServerClient& client, const to_server::Command& command);
void RunTextLine(ServerClient& client, const to_server::TextLine& line);

/// The rules of the verb's arguments, in order; none for a proc that does not exist.
std::vector<ArgumentRule> VerbArgumentRules(ProcId verb);

/// Runs the verb on the source, under the same checks as a verb that the player's program names. Missing arguments
/// are given as nothing.
void RunVerbOnSource(const ServerClient& client, ProcId verb, Value source, std::span<const CommandArgument> arguments);

/// The same for arguments that the server has read already, such as those of a browser's typed line.
void RunVerbWithValues(const ServerClient& client, ProcId verb, Value source, std::span<const Value> arguments);

/// A mouse action of the server's own reading: `object` goes first, but for `kMouseProc`, whose arguments are all given
/// and whose proc `procName` names.
void RunMouseAction(ServerClient& client, to_server::CommandKind kind, StringId procName, Value object,
                    std::span<const Value> arguments);

/// The value that the client means, unchecked. A name is looked for among `candidates`.
OwnedValue ReadCommandArgument(const ServerClient& client, const CommandArgument& argument, Value candidates);

/// Answers with the object that the text names, or with the names that it could be completed to.
void AnswerTypedName(ServerClient& client, std::string_view text, InputTypes types, Value candidates,
                     NamePurpose purpose);

/// The same for the argument of a verb that follows `earlier`.
void AnswerArgumentName(ServerClient& client, ProcId verb, ObjectCode source, std::span<const CommandArgument> earlier,
                        std::string_view text, NamePurpose purpose);

}  // namespace orvak::server
