#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvak {

/// The groups of settings. Each has a file of its own at every level.
enum class ConfigSetEnum : uint8_t {
    kOrvak,  ///< Shared by all programs.
    kPravik,
    kTolvane,
    kKarnap,
    kHosts,
    kHub,
    kMyHub,
    kAdmin,
    kKeyBan,
    kRelease,
    kClientAuth,
    kServerAuth,
    kIpBan,
    kPager,
    kHostBan,
    kFriends,
    kSkins,
    kBan,
};

inline constexpr size_t kConfigSetCount = static_cast<size_t>(ConfigSetEnum::kBan) + 1;

/// The name of the set's files, without ".txt".
std::string_view ConfigSetName(ConfigSetEnum set);

/// Where a setting comes from. A later level hides an earlier one.
enum class ConfigLevel : uint8_t {
    kSystem,
    kUser,
    kCustom,    ///< Under the custom folder; means `kUser` while there is none.
    kRelative,  ///< Under the working folder.
    kAny,       ///< For look-ups only.
};

inline constexpr size_t kConfigLevelCount = static_cast<size_t>(ConfigLevel::kAny);

}  // namespace orvak
