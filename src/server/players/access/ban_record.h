#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/players/access/address_pattern.h"
#include "server/players/access/ban_keys.h"
#include "utils/containers/flags.h"

namespace orvak::server {

enum class BanType : uint8_t {
    kSession = 0x1,  ///< Holds only in the process that made it.
    kTimed = 0x2,
    kSticky = 0x4,  ///< Follows its user to other keys, addresses and computers.
};

using BanTypes = Flags<BanType>;

/// Reads "session", "time" and "sticky", between spaces or commas.
BanTypes ParseBanTypeWords(std::string_view text);

/// Seconds since 1970, as bans store them.
uint32_t BanClockNow();

/// One setting of the set "ban".
struct BanRecord {
    std::string key;  ///< As the setting spells it.
    BanKind kind = BanKind::kUser;
    std::optional<std::string> world;   ///< Normalized.
    std::optional<AddressRange> range;  ///< Of an address entry whose pattern can be read.

    BanTypes types;
    uint32_t endTime = 0;
    std::optional<uint32_t> processId;
    std::string message;

    std::vector<std::string> keysAsWritten;
    std::vector<std::string> keys;       ///< Canonical.
    std::vector<std::string> whitelist;  ///< Canonical.
    std::vector<uint32_t> addresses;
    std::vector<uint32_t> computerIds;

    bool hasOldFields = false;  ///< Its setting is in a form that is read but no longer written.

    static BanRecord Parse(std::string_view key, std::string_view value);

    /// The old value of its setting, with the keys, addresses and computer ids as they are now.
    std::string UpdatedValue(std::string_view oldValue) const;

    bool IsSticky() const { return types.Has(BanType::kSticky); }
    bool IsExpired() const;
    /// `scope` is normalized, and empty for no world.
    bool AppliesHere(std::string_view scope) const;
    bool Spares(std::string_view ckey) const;
    std::string UserCkey() const;
};

}  // namespace orvak::server
