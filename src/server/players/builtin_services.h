#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/model/tables/owned_value.h"
#include "world_format/input_type.h"

// This folder's calls upward into the built-ins on lists, which define and describe them.

namespace orvak::server {

OwnedValue ParamsToList(std::string_view text);
std::string ListToParams(Value list);
std::optional<OwnedValue> FindInList(Value list, InputTypes mask, const std::function<bool(Value)>& test);
bool IsValueIn(Value item, Value container);

}  // namespace orvak::server
