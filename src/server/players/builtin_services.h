#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/server_types.h"

#include "server/model/values/owned_value.h"
#include "world_format/values/input_type.h"

// This folder's calls upward into the built-ins on lists, vars and the profiler, which define and describe them.

namespace orvak::server {

OwnedValue ParamsToList(std::string_view text);
OwnedValue ParamsToList(StringId whole, size_t offset);
std::string ListToParams(Value list);
std::optional<OwnedValue> FindInList(Value list, InputTypes mask, const std::function<bool(Value)>& test);
bool IsValueIn(Value item, Value container);

/// `object.name`, built in or declared.
OwnedValue ReadBuiltinVar(Value object, StringId name);

void SetProcProfiling(bool on);
/// The procs that have been called.
std::vector<ProfileInfo> CollectProcProfiles();

}  // namespace orvak::server
