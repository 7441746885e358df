#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/settings/config_set.h"

/// The everyday face of the process's `Config`. Keys are compared without regard to case. Read a setting on every use,
/// since its file may change. Event loop's thread only.
namespace orvak {

/// From the highest level that has the key.
std::optional<std::string> FindConfig(std::string_view key, ConfigSetEnum set);
std::string GetConfig(std::string_view key, std::string_view fallback, ConfigSetEnum set);
std::string GetSystemConfig(std::string_view key, std::string_view fallback, ConfigSetEnum set);

/// In memory until `WriteConfig`. A value that begins with "+" adds a line to the old one. False for a key that would
/// break the file's lines.
bool SetUserConfig(std::string_view key, std::string_view value, ConfigSetEnum set);
bool SetSystemConfig(std::string_view key, std::string_view value, ConfigSetEnum set);
/// Whether the user had such a setting.
bool DelUserConfig(std::string_view key, ConfigSetEnum set);
/// Writes the changed files. One that cannot be written is reported, and its changes wait for the next call.
bool WriteConfig();

/// The distinct keys of all levels, in byte order.
std::vector<std::string> EnumConfigOptions(ConfigSetEnum set);
/// The key after `key`, newest first; the first for an empty or unknown one; nothing at the end.
std::optional<std::string> GetNextConfig(std::string_view key, ConfigSetEnum set);
std::optional<std::string> GetNextSystemConfig(std::string_view key, ConfigSetEnum set);

/// Has a set (every set, for none) read again if its files have changed, or with `force` in any case.
void RefreshConfig(std::optional<ConfigSetEnum> set, bool force);
/// Forgets everything, unwritten changes and watchers included. The store can be used again.
void FreeConfig();

/// Settings kept among the user's stored values, so that they outlive the user folder. The set is the fall-back.
std::string GetCustomConfig(std::string_view key, std::string_view fallback, ConfigSetEnum set);
bool SetCustomConfig(std::string_view key, std::string_view value, ConfigSetEnum set);

/// The lines of a value that are not empty.
std::vector<std::string> SplitConfigLines(std::string_view value);

/// Whether "alternate-hub" is set to anything but "none".
bool UseAlternateHub();

}  // namespace orvak
