#pragma once

#include <cstdint>

#include "server/model/tables/owned_value.h"

// Changing and copying lists, plain or special. Operands are only lent. What a kind of list refuses is a runtime error.

namespace orvak::server {

/// A new plain list of the items from `start` up to before `end`, with their associations. Both count from 1; an end of
/// 0 is the list's own.
OwnedValue ListCopyRange(Value list, uint32_t start = 1, uint32_t end = 0);

/// Removes such a range.
void ListCut(Value list, uint32_t start = 1, uint32_t end = 0);

void ListAppendOne(Value list, Value item);
void ListAddList(Value list, Value source);

/// The last item that is equal, or one for each item of `source`. True when any went.
bool ListRemoveOne(Value list, Value item);
bool ListRemoveList(Value list, Value source);

// `&=`, `|=` and `^=`, with one value and with a list.
void ListAndValue(Value list, Value item);
void ListAndList(Value list, Value other);
void ListOrValue(Value list, Value item);
void ListOrList(Value list, Value other);
void ListXorValue(Value list, Value item);
void ListXorList(Value list, Value other);

/// `~=`: the same items in the same order.
bool ListEquivalent(Value list, Value other);

}  // namespace orvak::server
