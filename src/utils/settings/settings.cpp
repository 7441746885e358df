/*
 * Gives the rest of the program plain functions over the one shared Config, and hands out copies
 * of values rather than its records. Reads take any level or the system's alone, and writes go to
 * the user or the system level. The custom pair turns to the platform's stored values first, and
 * to the sets only when those have nothing or cannot be written.
 */
#include "utils/settings/settings.h"

#include <set>

#include "platform/files/stored_values.h"
#include "utils/settings/config.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

std::optional<std::string> ValueAt(std::string_view key, ConfigSetEnum set, ConfigLevel level) {
    const ConfigRecordPtr record = Config::Instance().Get(key, set, level);
    return record ? std::optional(record->value) : std::nullopt;
}

/// Passes over hidden records: naming one would lead the caller's next step back to the record that hides it.
std::optional<std::string> KeyAfter(std::string_view key, ConfigSetEnum set, ConfigLevel level) {
    Config& config = Config::Instance();
    // The caller holds only a key, so each step looks its record up again; a null record makes
    // GetNext start at the first.
    ConfigRecordPtr record = key.empty() ? nullptr : config.Get(key, set, level);
    while ((record = config.GetNext(record, set, level))) {
        // With records A, B and a hidden A, naming the last would send the next call from the
        // first A to B again, without end.
        if (!record->key.empty() && config.Get(record->key, set, level) == record) return record->key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindConfig(std::string_view key, ConfigSetEnum set) {
    return ValueAt(key, set, ConfigLevel::kAny);
}

std::string GetConfig(std::string_view key, std::string_view fallback, ConfigSetEnum set) {
    return FindConfig(key, set).value_or(std::string(fallback));
}

std::string GetSystemConfig(std::string_view key, std::string_view fallback, ConfigSetEnum set) {
    return ValueAt(key, set, ConfigLevel::kSystem).value_or(std::string(fallback));
}

bool SetUserConfig(std::string_view key, std::string_view value, ConfigSetEnum set) {
    return Config::Instance().SetValue(key, value, set, ConfigLevel::kUser) != nullptr;
}

bool SetSystemConfig(std::string_view key, std::string_view value, ConfigSetEnum set) {
    return Config::Instance().SetValue(key, value, set, ConfigLevel::kSystem) != nullptr;
}

bool DelUserConfig(std::string_view key, ConfigSetEnum set) {
    return Config::Instance().Delete(key, set, ConfigLevel::kUser);
}

bool WriteConfig() {
    return Config::Instance().Write();
}

std::vector<std::string> EnumConfigOptions(ConfigSetEnum set) {
    std::set<std::string> keys;
    for (const ConfigRecordPtr& record : Config::Instance().Records(set)) keys.insert(record->key);
    return {keys.begin(), keys.end()};
}

std::optional<std::string> GetNextConfig(std::string_view key, ConfigSetEnum set) {
    return KeyAfter(key, set, ConfigLevel::kAny);
}

std::optional<std::string> GetNextSystemConfig(std::string_view key, ConfigSetEnum set) {
    return KeyAfter(key, set, ConfigLevel::kSystem);
}

void RefreshConfig(std::optional<ConfigSetEnum> set, bool force) {
    // The sets are numbered from 0 without gaps, so each number below the count is a valid one.
    for (size_t number = 0; number < kConfigSetCount; ++number) {
        const auto each = static_cast<ConfigSetEnum>(number);
        if (set && each != *set) continue;
        force ? Config::Instance().Unload(each) : Config::Instance().CheckFiles(each);
    }
}

void FreeConfig() {
    Config::Instance().Free();
}

std::string GetCustomConfig(std::string_view key, std::string_view fallback, ConfigSetEnum set) {
    // The stored value is found by the key alone, so one key used with two sets shares it, and it
    // hides every level of the set.
    const std::optional<std::string> stored = platform::GetStoredValue(key);
    return stored ? *stored : GetConfig(key, fallback, set);
}

bool SetCustomConfig(std::string_view key, std::string_view value, ConfigSetEnum set) {
    // The user level is written only when the stored value could not be, and then needs
    // WriteConfig to last.
    return platform::SetStoredValue(key, value) || SetUserConfig(key, value, set);
}

std::vector<std::string> SplitConfigLines(std::string_view value) {
    std::vector<std::string> lines;
    for (const std::string_view line : SplitText(value, '\n')) {
        // From "a\n\nb\n" come "a" and "b".
        if (!line.empty()) lines.emplace_back(line);
    }
    return lines;
}

bool UseAlternateHub() {
    // A missing key reads as "none" and so gives false, while an empty value gives true.
    return !EqualsNoCase(GetConfig(hub_setting::kAlternateHub, "none", ConfigSetEnum::kOrvak), "none");
}

}  // namespace orvak
