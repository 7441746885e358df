#pragma once

#include <span>
#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"

// Comparing texts, and giving them another case or encoding.

namespace orvak::server {

/// -1, 0 or 1. Text codes are passed over.
int CompareTextNoCase(std::string_view a, std::string_view b);

/// 1 when the texts rise, -1 when they fall, and 0 when they do both or neither.
int SortTextOrder(std::span<const Value> texts, int (*compare)(std::string_view, std::string_view));

/// Anything but a text is returned as it is.
OwnedValue UpperText(Value value);
OwnedValue LowerText(Value value);

/// An escaped line feed that follows an escaped carriage return is dropped.
std::string UrlDecode(std::string_view text);

}  // namespace orvak::server
