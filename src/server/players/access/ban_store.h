#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/players/access/access_rules.h"
#include "server/players/access/ban_record.h"
#include "utils/containers/trees/sorted_number_map.h"
#include "utils/containers/trees/sorted_string_map.h"

namespace orvak::server {

/// The settings set "ban", indexed by key, address and computer id. It reads the set on first use, and writes back
/// what a check changes: a sticky ban that has grown, a timed one that has run out. World thread only.
class BanStore {
public:
    /// Reads the whole set again.
    void Load();
    void EnsureLoaded();

    /// Changes one setting and its entry, and writes the files. No value lifts the ban.
    void Set(std::string_view key, std::optional<std::string_view> value);

    /// Bans an address for as long as this process runs. The ban also holds in memory, whatever becomes of its
    /// setting: a file that is read again without it, rewritten by another program or by a world, or one that this
    /// process may not take the host's word from. Only `Set` of its key lifts it.
    void BanAddressForSession(std::string_view address);

    /// The message is that of the first ban that matches, and the key that of the last, as its setting spells it.
    std::optional<BanMatch> Check(const BanQuery& query);

    /// The canonical names, sorted and with commas, of the sticky bans that could catch this key in this world.
    std::string StickyBanKeyList(std::string_view world, std::string_view key);

    /// Extends a sticky ban on `bannedKey` to a user who has proved to be the same person. Gives its message.
    std::optional<std::string> SpreadStickyBan(const BanQuery& user, std::string_view bannedKey);

    /// The first ban that passes the test, or null. It lasts until the store changes.
    template <typename Test>
    const BanRecord* FindIf(Test test) {
        EnsureLoaded();
        for (const auto& entry : entries.InPoolOrder()) {
            if (test(entry.value)) return &entry.value;
        }
        return nullptr;
    }

private:
    /// Normalized entry keys. Every walk of bans goes in pool order, which decides whose message a user is shown.
    using EntrySet = SortedStringMap<bool>;
    using EntryKeys = std::vector<std::string>;

    enum class Lead : bool { kIdentity, kPattern };

    void Change(std::string_view key, std::optional<std::string_view> value);
    void Read(std::string_view key);
    void Add(BanRecord ban);
    void Forget(std::string_view key);
    EntryKeys PatternsCovering(uint32_t address) const;
    void CheckEntries(const EntryKeys& candidates, Lead lead, const BanQuery& query, std::optional<BanMatch>& match);
    void Follow(BanRecord& ban, const BanQuery& user);

    bool isLoaded = false;
    bool watchesFile = false;
    SortedStringMap<BanRecord> entries;  ///< By normalized key.
    SortedStringMap<EntrySet> byCkey;
    SortedNumberMap<EntrySet> byAddress;
    SortedNumberMap<EntrySet> byComputerId;
    /// The addresses of `BanAddressForSession`, by normalized key. Reading the files again keeps them.
    SortedStringMap<uint32_t> heldForSession;
};

/// The host's bans.
BanStore& Bans();

}  // namespace orvak::server
