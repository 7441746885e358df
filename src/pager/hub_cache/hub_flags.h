#pragma once

#include <cstdint>

#include "utils/containers/flags.h"

/// The bit words that the hub cache stores as the hub sends them.
namespace orvak::pager {

/// hub.flags.
enum class HubFlag : uint32_t {
    kHidden = 4,
    kDeleted = 8,
    kDeletedAtHub = 0x4000,  ///< Read as deleted too.
};
using HubFlags = Flags<HubFlag>;
inline constexpr HubFlags kUnlistedHubFlags = {HubFlag::kHidden, HubFlag::kDeleted};

/// hub.local_flags: what is known of an entry on this machine.
enum class LocalHubFlag : uint32_t {
    kInstalled = 1,
};
using LocalHubFlags = Flags<LocalHubFlag>;

/// user.friend_flags: a key's relation to the logged-in one.
enum class FriendFlag : uint32_t {
    kBanned = 1,  ///< We banned it.
    kFriend = 2,
    kBannedUs = 4,  ///< It banned us.
    kWatched = 8,
};
using FriendFlags = Flags<FriendFlag>;

}  // namespace orvak::pager
