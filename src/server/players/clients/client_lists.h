#pragma once

#include <vector>

#include "world_format/values/value.h"

// A client's `images` and `screen`, each given as its special list. One of a client that is gone is empty.

namespace orvak::server {

/// In the list's order, without references.
std::vector<Value> ClientListItems(Value list);
bool ClientListHas(Value list, Value item);

/// False for a value of a kind that the list does not take.
[[nodiscard]] bool AddToClientList(Value list, Value item);
void RemoveFromClientList(Value list, Value item);

/// Has the players who see the object show this icon state or icon on it once.
void Flick(Value state, Value object);

}  // namespace orvak::server
