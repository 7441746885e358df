#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "server/builtins/lists/special_lists.h"
#include "server/model/values/owned_value.h"
#include "server/model/values/value_array.h"

// Index expressions, on lists of every kind and on whatever else allows them. Operands are only lent.

namespace orvak::server {

inline constexpr std::string_view kIndexOutOfBounds = "list index out of bounds";

/// `value[index]`. An object answers with its `operator[]`.
OwnedValue ReadListIndex(Value value, Value index);
void WriteListIndex(Value value, Value index, Value item);

/// By position, from 1. A text gives the character that starts at that byte.
OwnedValue ListGetItem(Value list, uint32_t position);
void ListSetItem(Value list, uint32_t position, Value item);

/// The world's contents in the order that an index counts them: live mobs, objs and areas by id, then every turf.
ValueArray WorldContentsByIndex();

/// 0 for a kind without items.
uint32_t GetValueListLength(Value list);

/// `length()`: of a list its items, and of a text or any kind of file its bytes.
uint32_t ValueLength(Value value);

/// `list(key = value, ...)`, from keys and values by turns. An item without a key has its position for one.
OwnedValue NewListFromPairs(std::span<const Value> pairs);

/// `pick()` of a list. Any other value is returned as it is.
OwnedValue PickFromList(Value list);

}  // namespace orvak::server
