/*
 * Keeps a world's own bans in the host's ban store, under keys that end with the world's scope.
 * One scope comes from the hub path and one from the world file's path; whether the world is
 * trusted decides which is its own and which is merely held, and held bans are checked without
 * changing them. The store has end times, while a world deals in seconds from now: `SetWorldBan`
 * converts one way and `GetWorldBan` the other.
 */
#include "server/players/access/world_bans.h"

#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/access/ban_store.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/digests.h"
#include "utils/files/path_lookup.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

std::optional<AddressRange> RangeOfSubject(std::string_view subject, BanSubject kind) {
    // A subject without a dot is not tried as an address, so a key made of digits alone stays a
    // key.
    const bool mayBeAddress = kind == BanSubject::kKeyOrAddress && subject.find('.') != subject.npos;
    return mayBeAddress ? ParseAddressRange(subject) : std::nullopt;
}

BanTypes TypesOf(const QueryParams& params) {
    return ParseBanTypeWords(params.GetParam("type"));
}

void ShowTimeLeft(QueryParams& params) {
    const uint32_t endTime = params.GetULongParam("time");
    const uint32_t now = BanClockNow();
    // The subtraction is unsigned: an end 60 seconds in the past would show as 4294967236 seconds
    // left, so a time that has passed is removed instead.
    endTime < now ? params.DelParam("time") : params.SetParam("time", endTime - now);
}

void FixEndTime(QueryParams& params) {
    const int32_t seconds = ParseInt32(params.GetParam("time")).value;
    // The reverse of `ShowTimeLeft`: with the clock at 1000, "time=60" is stored as 1060. A
    // negative number leaves the field as it came.
    if (seconds >= 0) params.SetParam("time", BanClockNow() + static_cast<uint32_t>(seconds));
}

/// Before the digest of the world file's real path. A hub path of this form makes the scope of a trusted world alone.
constexpr std::string_view kFileScopePrefix = "file/";

bool IsTrusted() {
    return hosting.safetyLevel == ServerSafetyLevel::kTrusted;
}

std::string_view HubPath() {
    return StringText(world.settings.hub);
}

std::string WorldFileRealPath() {
    const std::string real = GetRealPath(world.path);
    // When no real path is found, the path as the world has it still gives `FileScope` something
    // to digest.
    return real.empty() ? world.path : real;
}

std::string HubScope() {
    return NormalizeWorldText(HubPath());
}

std::string FileScope() {
    // The test is on the normalized hub path, so the two scopes are either both empty or both set.
    return HubScope().empty() ? "" : StrCat(kFileScopePrefix, md5(WorldFileRealPath()));
}

}  // namespace

std::string OwnBanScope() {
    return IsTrusted() ? HubScope() : FileScope();
}

std::string HeldBanScope() {
    return IsTrusted() ? FileScope() : HubScope();
}

std::string OwnBanScopeName() {
    return IsTrusted() ? StrCat("hub path '", HubPath(), "'") : StrCat("world file '", WorldFileRealPath(), "'");
}

bool IsAddressBannedHere(uint32_t address) {
    const std::string own = OwnBanScope();
    const std::string held = HeldBanScope();
    // The first check runs even with an empty scope, as it can still find a ban of the host's. It
    // may change bans, as by extending a sticky one; the second may not.
    return CheckBan({.address = address, .world = own}) ||
           (!held.empty() && CheckBan({.address = address, .world = held, .changesNothing = true}));
}

std::optional<BanMatch> CheckHeldBan(BanQuery query) {
    const std::string held = HeldBanScope();  // The query only views it.
    query.world = held;
    query.changesNothing = true;
    return held.empty() ? std::nullopt : CheckBan(query);
}

const BanRecord* FindWorldBan(std::string_view scope, std::string_view subject, BanSubject kind) {
    if (scope.empty() || subject.empty()) return nullptr;
    const std::optional<AddressRange> range = RangeOfSubject(subject, kind);
    const std::string name = NormalizeEntryKey(subject);
    return Bans().FindIf([&](const BanRecord& ban) {
        if (!ban.world || !ban.AppliesHere(scope)) return false;
        // Ranges have to be equal. An address that merely lies inside a banned range does not find
        // that range's ban, so lifting the one cannot lift the other.
        if (ban.kind == BanKind::kAddress) return range && ban.range == range;
        return NormalizeEntryKey(EntryUserPart(ban.key)) == name;
    });
}

WorldBan GetWorldBan(std::string_view entryKey) {
    WorldBan ban{std::string(EntrySubject(entryKey)), GetConfig(entryKey, "", ConfigSetEnum::kBan)};
    QueryParams params;
    params.ParseParamStr(ban.params);
    const bool isTimed = TypesOf(params).Has(BanType::kTimed);
    if (HasProcessPrefix(entryKey)) params.DelParam("pid");
    if (isTimed) ShowTimeLeft(params);
    // The text is rebuilt only when a field was changed above. Any other ban comes back exactly as
    // its setting has it.
    if (isTimed || HasProcessPrefix(entryKey)) ban.params = params.GetUrlParamStr();
    return ban;
}

std::vector<WorldBan> ListWorldBans(std::string_view scope) {
    Bans().EnsureLoaded();
    std::vector<WorldBan> bans;
    for (const auto& setting : Config::Instance().Records(ConfigSetEnum::kBan, ConfigLevel::kUser)) {
        // The key is cut at its first colon, and all that follows must equal the scope in any
        // letter case: "joe:ann.game" belongs to the scope "ann.game", but not to "game".
        std::string_view rest = setting->key;
        ConsumeUntil(rest, ":");
        if (!scope.empty() && ConsumePrefix(rest, ":") && EqualsNoCase(rest, scope)) {
            bans.push_back(GetWorldBan(setting->key));
        }
    }
    return bans;
}

void SetWorldBan(std::string_view scope, std::string_view subject, std::optional<std::string_view> params,
                 BanSubject kind) {
    if (scope.empty() || subject.empty()) return;
    // The search ignores differences of spelling, so the old ban may have another key than the one
    // built below. It is lifted by its own key, as setting the new one need not replace it.
    if (const BanRecord* old = FindWorldBan(scope, subject, kind)) Bans().Set(old->key, std::nullopt);
    if (!params) return;

    QueryParams fields;
    fields.ParseParamStr(*params);
    const bool isForSession = TypesOf(fields).Has(BanType::kSession);
    const bool isTimed = TypesOf(fields).Has(BanType::kTimed);
    if (isForSession) fields.SetParam("pid", HostProcessId());
    if (isTimed) FixEndTime(fields);
    const std::string key =
        StrCat(isForSession ? ProcessPrefix() : "", RangeOfSubject(subject, kind) ? "$" : "", subject, ":", scope);
    Bans().Set(key, isForSession || isTimed ? fields.GetUrlParamStr() : std::string(*params));
}

}  // namespace orvak::server
