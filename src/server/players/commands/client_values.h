#pragma once

#include "net/protocol/wire_values.h"
#include "server/players/clients/server_client.h"

// Values as clients name them, and whether a client may.

namespace orvak::server {

/// The tag in the top byte, and the low 24 bits of the id.
uint32_t PackValue(Value value);
ObjectCode EncodeObjectCode(Value value);

/// Null for what does not exist. A client could make up any text id or packed value, so those count only when the
/// server has named them to it, or when they are in the list `candidates`.
Value ValueFromClientRef(const ServerClient& client, ObjectCode code, Value candidates = kNullValue);

/// Keeps the value alive for a while, so that the client can name it back.
void HoldClientValue(ServerClient& client, Value value);

/// May run `Del` procs.
void ExpireHeldValues(ServerClient& client);

/// The `as` types that admit a value of this kind.
InputTypes TypeBitOfTag(ValueTag tag);

/// Whether an `as` clause narrows down the kind of value, rather than just allowing null or anything.
constexpr bool NamesTypes(InputTypes types) {
    return !types.Has(InputType::kAnything) && !types.Without({InputType::kNull, InputType::kFromClient}).IsEmpty();
}

/// Whether the player cannot see the atom, for all that it may be in plain view.
bool IsHiddenFrom(const Mob* viewer, Value atom);

/// Whether the player may use a verb with this `src` setting on the object.
bool CanUseVerbSource(const ServerClient& client, Value source, const ProcRecord& verb);

/// Whether the player may give the value as such an argument. `candidates` is the list of one that is declared `in`
/// one.
bool CanUseArgument(const ServerClient& client, Value value, ArgumentRule rule, Value candidates);

}  // namespace orvak::server
