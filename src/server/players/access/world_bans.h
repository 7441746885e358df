#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/players/access/ban_record.h"

// The bans that a world keeps for itself: those whose key ends with ":" and its scope, the normalized hub path. With an
// empty scope there are none.

namespace orvak::server {

enum class BanSubject : bool { kKey, kKeyOrAddress };

/// A ban as its world sees it: without the process id, and with the seconds that are left for its time.
struct WorldBan {
    std::string subject;
    std::string params;
};

/// Null when there is none. It lasts until the bans change.
const BanRecord* FindWorldBan(std::string_view scope, std::string_view subject, BanSubject kind);
WorldBan GetWorldBan(std::string_view entryKey);
std::vector<WorldBan> ListWorldBans(std::string_view scope);

/// Replaces the ban on this subject, or without `params` lifts it. A "time" counts from now.
void SetWorldBan(std::string_view scope, std::string_view subject, std::optional<std::string_view> params,
                 BanSubject kind);

}  // namespace orvak::server
