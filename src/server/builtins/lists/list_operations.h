#pragma once

#include <cstdint>
#include <span>

#include "server/model/values/owned_value.h"

// Changing and copying lists, plain or special. Operands are only lent. What a kind of list refuses is a runtime error.
//
// Positions count from 1. A range runs from `start` up to before `end`; a start of 0 is the first position and an end
// of 0 the list's own.

namespace orvak::server {

/// A new plain list of the range, with its associations.
OwnedValue ListCopyRange(Value list, uint32_t start = 1, uint32_t end = 0);

void ListCut(Value list, uint32_t start = 1, uint32_t end = 0);

/// The position of the first equal item in the range, or 0.
uint32_t ListFind(Value list, Value item, uint32_t start = 1, uint32_t end = 0);

void ListAppendOne(Value list, Value item);
void ListAddList(Value list, Value source);

// Among the items given to these two, a list stands for its own items.

/// Index 0 is the end. Gives the position behind what has been inserted.
uint32_t ListInsertAt(Value list, uint32_t index, std::span<const Value> items);

/// Here a negative position counts from the end, 0 is the end, and the bounds may come in either order.
void ListSplice(Value list, int32_t start, int32_t end, std::span<const Value> items);

void ListSwap(Value list, uint32_t first, uint32_t second);

/// The last item that is equal, or one for each item of `source`. True when any went.
bool ListRemoveOne(Value list, Value item);
bool ListRemoveList(Value list, Value source);

/// Every item that equals one of these. Gives how many went.
uint32_t ListRemoveAll(Value list, std::span<const Value> items);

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
