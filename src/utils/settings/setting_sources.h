#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "utils/containers/flags.h"
#include "utils/settings/config_set.h"

/// Which levels may give a setting while this process hosts a world. A world that is not trusted may write files in
/// its own folders, and any world may ship them there, so a settings file in one of them is the world's word, not the
/// host's. Whatever decides what a world may do, who may reach it, whom a peer is taken for, or holds a secret, is
/// read only from a file that no hosted world can write or ship. While no world is hosted, every level gives every
/// setting.
namespace orvak {

enum class ConfigLevelBit : uint8_t {
    kSystem = 1 << 0,
    kUser = 1 << 1,
    kCustom = 1 << 2,
    kRelative = 1 << 3,
};
using ConfigLevels = Flags<ConfigLevelBit>;

constexpr ConfigLevelBit BitOf(ConfigLevel level) {
    return static_cast<ConfigLevelBit>(1 << static_cast<uint8_t>(level));
}

enum class SettingWord : uint8_t {
    /// Given only by the levels that the host alone writes, and by none of them whose file lies in a folder of the
    /// world.
    kHost,
    /// The world's own, or it can only narrow what the world may do: each level of the row gives it.
    kWorld,
};

struct SettingSource {
    ConfigSetEnum set;
    std::string_view key;  ///< Empty for every key of the set that has no row of its own.
    SettingWord word;
    ConfigLevels levels;
};

inline constexpr ConfigLevels kHostLevels{ConfigLevelBit::kSystem, ConfigLevelBit::kUser};
inline constexpr ConfigLevels kEveryLevel{ConfigLevelBit::kSystem, ConfigLevelBit::kUser, ConfigLevelBit::kCustom,
                                          ConfigLevelBit::kRelative};

/// Every row, those of single keys before those of whole sets.
std::span<const SettingSource> SettingSources();

/// The row of the key, else that of its set. A setting that no row names is the host's.
const SettingSource& SourceOf(ConfigSetEnum set, std::string_view key);

}  // namespace orvak
