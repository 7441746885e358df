#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/players/access/access_rules.h"
#include "server/players/access/ban_record.h"

// The bans that a world keeps for itself: those whose key ends with ":" and its scope. A world without a hub path has
// none.

namespace orvak::server {

enum class BanSubject : bool { kKey, kKeyOrAddress };

/// A ban as its world sees it: without the process id, and with the seconds that are left for its time.
struct WorldBan {
    std::string subject;
    std::string params;
};

/// The scope of the bans that this world reads and writes, empty when it has no hub path. A trusted world's is its
/// normalized hub path. A hub path is only what a world says, and another world's would show it that world's bans and
/// let it change them; so any other world's scope is bound to the place of its world file, as the player's savefiles
/// are, which no world can claim for another.
std::string OwnBanScope();

/// The scope of bans that still keep out whom they name in this world, though it neither sees nor changes them: of a
/// world that is not trusted, those of its hub path, which worlds that ran so wrote before their scope was their
/// file's; of a trusted one, those of its file. Empty as `OwnBanScope` is.
std::string HeldBanScope();

/// Whose bans the world writes, as the host's question names them.
std::string OwnBanScopeName();

/// Whether a ban of the host's, or one of either scope of this world, catches this address.
bool IsAddressBannedHere(uint32_t address);

/// A ban of the held scope on this user, found without changing any ban.
std::optional<BanMatch> CheckHeldBan(BanQuery query);

/// Null when there is none. It lasts until the bans change.
const BanRecord* FindWorldBan(std::string_view scope, std::string_view subject, BanSubject kind);
WorldBan GetWorldBan(std::string_view entryKey);
std::vector<WorldBan> ListWorldBans(std::string_view scope);

/// Replaces the ban on this subject, or without `params` lifts it. A "time" counts from now.
void SetWorldBan(std::string_view scope, std::string_view subject, std::optional<std::string_view> params,
                 BanSubject kind);

}  // namespace orvak::server
