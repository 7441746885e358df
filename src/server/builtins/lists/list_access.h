#pragma once

#include <cstdint>

#include "server/model/tables/owned_value.h"

// Index expressions, on lists of every kind and on whatever else allows them. Operands are only lent.

namespace orvak::server {

/// `value[index]`. An object answers with its `operator[]`.
OwnedValue ReadListIndex(Value value, Value index);
void WriteListIndex(Value value, Value index, Value item);

/// 0 for a kind without items.
uint32_t GetValueListLength(Value list);

/// The object whose vars a `vars` list shows. Any other value is returned as it is.
Value VarsListOwner(Value list);

}  // namespace orvak::server
