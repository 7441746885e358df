#include "server/players/access/world_bans.h"

#include "server/model/host_calls.h"
#include "server/players/access/ban_store.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

std::optional<AddressRange> RangeOfSubject(std::string_view subject, BanSubject kind) {
    const bool mayBeAddress = kind == BanSubject::kKeyOrAddress && subject.find('.') != subject.npos;
    return mayBeAddress ? ParseAddressRange(subject) : std::nullopt;
}

BanTypes TypesOf(const QueryParams& params) {
    return ParseBanTypeWords(params.GetParam("type"));
}

void ShowTimeLeft(QueryParams& params) {
    const uint32_t endTime = params.GetULongParam("time");
    const uint32_t now = BanClockNow();
    endTime < now ? params.DelParam("time") : params.SetParam("time", endTime - now);
}

void FixEndTime(QueryParams& params) {
    const int32_t seconds = ParseInt32(params.GetParam("time")).value;
    if (seconds >= 0) params.SetParam("time", BanClockNow() + static_cast<uint32_t>(seconds));
}

}  // namespace

const BanRecord* FindWorldBan(std::string_view scope, std::string_view subject, BanSubject kind) {
    if (scope.empty() || subject.empty()) return nullptr;
    const std::optional<AddressRange> range = RangeOfSubject(subject, kind);
    const std::string name = NormalizeEntryKey(subject);
    return Bans().FindIf([&](const BanRecord& ban) {
        if (!ban.world || !ban.AppliesHere(scope)) return false;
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
    if (isTimed || HasProcessPrefix(entryKey)) ban.params = params.GetUrlParamStr();
    return ban;
}

std::vector<WorldBan> ListWorldBans(std::string_view scope) {
    Bans().EnsureLoaded();
    std::vector<WorldBan> bans;
    for (const auto& setting : Config::Instance().Records(ConfigSetEnum::kBan, ConfigLevel::kUser)) {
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
