#pragma once

#include <span>

#include "world_format/values/value.h"

namespace orvak::server {

/// Makes these the items of the world's scratch list, and gives that list. It adds a reference to each item, and none
/// to the list.
Value FillTempList(std::span<const Value> items);

}  // namespace orvak::server
