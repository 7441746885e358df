#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What logins ask of the host's bans and friends lists. Defined in access/.

namespace orvak::server {

/// The first octet in the high byte. 0 for 127.0.0.1 and for a text that is no dotted address.
uint32_t IpTextToNumber(std::string_view text);

/// Empty and 0 stand for what is not known.
struct BanQuery {
    std::string_view key;
    uint32_t address = 0;
    uint32_t computerId = 0;
    std::string_view world;  ///< A hub path.
    bool maySpareKey =
        true;  ///< False where nothing proves the key, so that a ban's list of exempt keys is no way out.
    /// No sticky ban grows and no lapsed one is removed: the bans are not those of whom the check is for.
    bool changesNothing = false;
};

struct BanMatch {
    std::string entryKey;
    std::string message;
};

std::optional<BanMatch> CheckBan(const BanQuery& query);

bool IsInvitedOnly();
bool IsInvitedKey(std::string_view key);
std::string InvitedOnlyMessage();

}  // namespace orvak::server
