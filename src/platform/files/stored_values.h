#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The few named texts that must be known before any folder of ours is, such as where those folders are. They live in
/// "orvak/stored_values" under the user's configuration home and, for the whole machine, under /etc.
namespace orvak::platform {

enum class StoreScope { kUser, kMachine };

/// Names are compared without regard to letter case.
std::optional<std::string> GetStoredValue(std::string_view name, StoreScope scope = StoreScope::kUser);

/// Stores a value for the user. Programs that store values at once keep each other's; one that holds the file for
/// seconds makes this fail. After a failure the other values are as they were.
[[nodiscard]] bool SetStoredValue(std::string_view name, std::string_view value);

}  // namespace orvak::platform
