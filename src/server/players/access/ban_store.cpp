/*
 * Keeps the bans of the settings in memory and answers whether a key, address or computer is
 * banned. Records sit in entries under their normalized key. Three indexes lead to those keys from
 * a canonical user key, an address or a computer id, and Add, Forget and Follow must keep records
 * and indexes in step. Change writes through to the settings. Check goes through the indexes
 * first, then the address patterns, then the addresses held for the session, and a sticky ban that
 * it finds may grow through Follow.
 */
#include "server/players/access/ban_store.h"

#include <algorithm>
#include <set>
#include <utility>

#include "server/model/host_calls.h"
#include "server/players/access/param_text.h"
#include "utils/addresses/query_params.h"
#include "utils/files/files.h"
#include "utils/files/system_services.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr ConfigSetEnum kBanSet = ConfigSetEnum::kBan;
constexpr int32_t kFileWatchSeconds = 10;

std::vector<ConfigRecordPtr> UserSettings(ConfigSetEnum set) {
    return Config::Instance().Records(set, ConfigLevel::kUser);
}

/// An entry of the older sets with "Login" lets its user in.
bool RefusesLogin(const ConfigRecord& setting) {
    QueryParams params;
    params.ParseParamStr(setting.value);
    return params.GetULongParam("Login") == 0;
}

/// Bans were once kept in three sets.
void AdoptOlderSets() {
    // The older sets are copied only while the new one has no file. Otherwise a ban that was
    // lifted since would come back from them at the next load.
    if (IsFile(Config::Instance().FilePath(kBanSet, ConfigLevel::kUser))) return;
    for (const auto& old : UserSettings(ConfigSetEnum::kHostBan)) SetUserConfig(old->key, old->value, kBanSet);
    for (const auto& old : UserSettings(ConfigSetEnum::kKeyBan)) {
        if (RefusesLogin(*old)) SetUserConfig(old->key, old->value, kBanSet);
    }
    for (const auto& old : UserSettings(ConfigSetEnum::kIpBan)) {
        // A pattern that cannot be read is left behind. The others gain the "$" that marks an
        // address.
        if (RefusesLogin(*old) && ParseAddressRange(old->key)) SetUserConfig("$" + old->key, old->value, kBanSet);
    }
    WriteConfig();
}

void DeleteSetting(std::string_view key) {
    if (DelUserConfig(key, kBanSet)) WriteConfig();
}

void SaveBanEntry(const BanRecord& ban) {
    // Starts from the stored value, so that parameters such as the message and type survive. The
    // indexes are the caller's task.
    SetUserConfig(ban.key, ban.UpdatedValue(GetConfig(ban.key, "", kBanSet)), kBanSet);
    WriteConfig();
}

/// False when it was there already.
template <typename Item>
bool AddOnce(std::vector<Item>& items, const Item& item) {
    if (std::ranges::find(items, item) != items.end()) return false;
    items.push_back(item);
    return true;
}

/// A copy, so that the walk may change the index.
template <typename Index, typename Key>
std::vector<std::string> EntriesAt(const Index& index, const Key& key) {
    std::vector<std::string> entries;
    if (const auto* set = index.Lookup(key)) {
        for (const auto& member : set->InPoolOrder()) entries.push_back(member.key);
    }
    return entries;
}

/// False when it was there already.
template <typename Index, typename Key>
bool IndexEntry(Index& index, const Key& key, const std::string& entry) {
    auto* set = index.Lookup(key);
    if (!set) {
        index.Set(key, {});
        set = index.Lookup(key);
    }
    return set->Set(entry, true);
}

// Does nothing for a pair that is not there, so Forget may pass an empty user key or the same key
// twice. A set that runs empty is removed with its key.
template <typename Index, typename Key>
void Unindex(Index& index, const Key& key, const std::string& entry) {
    auto* set = index.Lookup(key);
    if (!set) return;
    set->Remove(entry);
    if (set->IsEmpty()) index.Remove(key);
}

}  // namespace

BanStore& Bans() {
    static BanStore store;
    return store;
}

std::optional<BanMatch> CheckBan(const BanQuery& query) {
    return Bans().Check(query);
}

void BanStore::Load() {
    AdoptOlderSets();
    if (!watchesFile) Config::Instance().ScheduleFileCheck(kBanSet, ConfigLevel::kUser, kFileWatchSeconds);
    // The reset below wipes the whole store, so the held addresses are carried across it and
    // outlast a reload.
    SortedStringMap<uint32_t> held = std::move(heldForSession);
    *this = {};
    heldForSession = std::move(held);
    isLoaded = watchesFile = true;
    for (const auto& setting : UserSettings(kBanSet)) Read(setting->key);
}

void BanStore::EnsureLoaded() {
    if (!isLoaded) Load();
}

void BanStore::Set(std::string_view key, std::optional<std::string_view> value) {
    heldForSession.Remove(NormalizeEntryKey(key));
    Change(key, value);
}

void BanStore::BanAddressForSession(std::string_view address) {
    const std::string key = StrCat(ProcessPrefix(), "$", address);
    Change(key, StrFormat("flags=%d&pid=%u", ToUnderlying(BanType::kSession), HostProcessId()));
    // Check falls back on this number when no entry matches, so the address stays banned even if
    // its setting has vanished at a reload.
    heldForSession.Set(NormalizeEntryKey(key), IpTextToNumber(address));
}

void BanStore::Change(std::string_view key, std::optional<std::string_view> value) {
    EnsureLoaded();
    // This has to be a copy: CheckEntries passes the key of the very record that Forget destroys
    // below.
    const std::string newKey = StorableEntryKey(key);
    // One entry can be spelled in several ways. If "bob" is stored and "Bob" is set, the old
    // setting has to go, or two settings would stand for one entry.
    if (const BanRecord* old = entries.Lookup(NormalizeEntryKey(key)); old && (!value || old->key != newKey)) {
        DelUserConfig(old->key, kBanSet);
    }
    Forget(newKey);
    if (!value) {
        DelUserConfig(newKey, kBanSet);
    } else if (SetUserConfig(newKey, *value, kBanSet)) {
        Read(newKey);
    }
    WriteConfig();
}

void BanStore::Read(std::string_view key) {
    Forget(key);
    BanRecord ban = BanRecord::Parse(key, GetConfig(key, "", kBanSet));
    // A ban bound to a process that no longer runs is removed from the settings. Those of another
    // running process are kept, and AppliesHere turns them away later.
    if (ban.processId && !IsProcessRunning(*ban.processId)) return DeleteSetting(key);
    if (ban.hasOldFields) SaveBanEntry(ban);
    Add(std::move(ban));
}

// The caller must have forgotten any older record of the entry, or its index keys would stay
// behind. The record is moved in last, after its lists have been read.
void BanStore::Add(BanRecord ban) {
    const std::string entry = NormalizeEntryKey(ban.key);
    if (const std::string user = ban.UserCkey(); !user.empty()) IndexEntry(byCkey, user, entry);
    for (const std::string& ckey : ban.keys) IndexEntry(byCkey, ckey, entry);
    for (const uint32_t address : ban.addresses) IndexEntry(byAddress, address, entry);
    for (const uint32_t computerId : ban.computerIds) IndexEntry(byComputerId, computerId, entry);
    entries.Set(entry, std::move(ban));
}

// Undoes Add by the record as it is now, including traces that Follow added. The record goes last
// because the lists walked here belong to it.
void BanStore::Forget(std::string_view key) {
    const std::string entry = NormalizeEntryKey(key);
    const BanRecord* ban = entries.Lookup(entry);
    if (!ban) return;
    Unindex(byCkey, ban->UserCkey(), entry);
    for (const std::string& ckey : ban->keys) Unindex(byCkey, ckey, entry);
    for (const uint32_t address : ban->addresses) Unindex(byAddress, address, entry);
    for (const uint32_t computerId : ban->computerIds) Unindex(byComputerId, computerId, entry);
    entries.Remove(entry);
}

std::optional<BanMatch> BanStore::Check(const BanQuery& query) {
    EnsureLoaded();
    std::optional<BanMatch> match;
    // The other leads are followed even after a match, so that further sticky bans can take in the
    // user's traces.
    if (!query.key.empty()) CheckEntries(EntriesAt(byCkey, ToCkey(query.key)), Lead::kIdentity, query, match);
    if (query.address != 0) CheckEntries(EntriesAt(byAddress, query.address), Lead::kIdentity, query, match);
    if (query.computerId != 0) CheckEntries(EntriesAt(byComputerId, query.computerId), Lead::kIdentity, query, match);
    // Without an address a pattern has nothing to cover, not even one that could not be read.
    if (query.address != 0) CheckEntries(PatternsCovering(query.address), Lead::kPattern, query, match);
    if (match || query.address == 0) return match;
    for (const auto& held : heldForSession.InPoolOrder()) {
        if (held.value == query.address) return BanMatch{.entryKey = held.key};
    }
    return std::nullopt;
}

BanStore::EntryKeys BanStore::PatternsCovering(uint32_t address) const {
    EntryKeys covering;
    for (const auto& entry : entries.InPoolOrder()) {
        if (entry.value.range && entry.value.range->Contains(address)) covering.push_back(entry.key);
    }
    return covering;
}

void BanStore::CheckEntries(const EntryKeys& candidates, Lead lead, const BanQuery& query,
                            std::optional<BanMatch>& match) {
    const std::string scope = NormalizeWorldText(query.world);
    for (const std::string& entry : candidates) {
        BanRecord* ban = entries.Lookup(entry);
        if (!ban) continue;
        // Exempt keys count only against a ban found by key, address or computer id. An address
        // pattern binds them as well.
        if (lead == Lead::kIdentity && query.maySpareKey && ban->Spares(ToCkey(query.key))) continue;
        // A pattern of another world or process is left as it is, lapsed or not.
        if (lead == Lead::kPattern && !ban->AppliesHere(scope)) continue;
        if (ban->IsExpired()) {
            // The record is gone after this call, so ban must not be used again.
            if (!query.changesNothing) Change(ban->key, std::nullopt);
        } else if (ban->AppliesHere(scope)) {
            if (!match) match = {.message = ban->message};
            match->entryKey = ban->key;
            // A pattern covers many users, so a match by it teaches the ban nothing about one of
            // them.
            if (lead == Lead::kIdentity && ban->IsSticky() && !query.changesNothing) Follow(*ban, query);
        }
    }
}

void BanStore::Follow(BanRecord& ban, const BanQuery& user) {
    const std::string entry = NormalizeEntryKey(ban.key);
    bool hasGrown = false;
    // Changes record and index together and notes the growth, so that a login that brings nothing
    // new writes no settings.
    const auto add = [&](auto& known, auto& index, const auto& trace) {
        if (!AddOnce(known, trace)) return false;
        IndexEntry(index, trace, entry);
        return hasGrown = true;
    };

    const std::string ckey = ToCkey(user.key);
    // Adding "guest" would catch every guest, and the ban's own user is indexed already.
    const bool namesSomebodyElse = !ckey.empty() && ckey != "guest" && ckey != ban.UserCkey();
    if (namesSomebodyElse && add(ban.keys, byCkey, ckey)) ban.keysAsWritten.push_back(ToCkeyPreserveCase(user.key));
    if (user.address != 0) add(ban.addresses, byAddress, user.address);
    if (user.computerId != 0) add(ban.computerIds, byComputerId, user.computerId);
    if (hasGrown) SaveBanEntry(ban);
}

std::string BanStore::StickyBanKeyList(std::string_view world, std::string_view key) {
    EnsureLoaded();
    const std::string scope = NormalizeWorldText(world);
    const std::string ckey = ToCkey(key);
    std::set<std::string> names;
    for (const auto& entry : entries.InPoolOrder()) {
        const BanRecord& ban = entry.value;
        const bool isInForce = ban.IsSticky() && ban.AppliesHere(scope) && !ban.IsExpired();
        if (isInForce && ban.kind == BanKind::kUser && !ban.Spares(ckey)) names.insert(ban.UserCkey());
    }
    return JoinWithCommas(names);
}

std::optional<std::string> BanStore::SpreadStickyBan(const BanQuery& user, std::string_view bannedKey) {
    EnsureLoaded();
    const std::string scope = NormalizeWorldText(user.world);
    const std::string ckey = ToCkey(user.key);
    for (const std::string& entry : EntriesAt(byCkey, ToCkey(bannedKey))) {
        // The lookup finds a record because index and entries change together, and nothing is
        // removed before the return.
        BanRecord& ban = *entries.Lookup(entry);
        if (!ban.IsSticky() || ban.IsExpired() || !ban.AppliesHere(scope)) continue;
        if (ban.Spares(ckey) || std::ranges::count(ban.keys, ckey) != 0) continue;
        Follow(ban, user);
        return ban.message;
    }
    return std::nullopt;
}

}  // namespace orvak::server
