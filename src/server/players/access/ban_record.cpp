/*
 * Reads one ban setting into a record, answers whether the ban is in force, and writes its lists
 * back. Parse takes kind, world and range from the key, then terms, keys and traces from the
 * parameters of the value. The terms have to be read first, because only a sticky ban has its "IP"
 * and "computer_id" fields read. UpdatedValue replaces the lists that a ban gathers, drops the old
 * "SID" field and keeps the other parameters.
 */
#include "server/players/access/ban_record.h"

#include <algorithm>

#include "server/model/host_calls.h"
#include "server/players/access/access_rules.h"
#include "server/players/access/param_text.h"
#include "utils/bytes/checksums.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::pair<std::string_view, BanType> kTypeWords[] = {
    {"session", BanType::kSession},
    {"time", BanType::kTimed},
    {"sticky", BanType::kSticky},
};

std::vector<std::string> Items(const ParamMap& params, std::string_view name, KeyListForm form) {
    return ParseKeyList(ParamLookup(params, name).value_or(""), form);
}

void AddNumber(std::vector<uint32_t>& numbers, uint32_t number) {
    if (std::ranges::count(numbers, number) == 0) numbers.push_back(number);
}

void ReadKeys(BanRecord& ban, const ParamMap& params) {
    ban.keysAsWritten = Items(params, "keys", KeyListForm::kUrlEncoded);
    // Both lists keep the same order: the canonical one is for matching, the written one goes back
    // into the setting.
    for (const std::string& key : ban.keysAsWritten) ban.keys.push_back(ToCkey(key));
    for (const std::string& key : Items(params, "whitelist", KeyListForm::kUrlEncoded)) {
        ban.whitelist.push_back(ToCkey(key));
    }
}

void ReadStickyTraces(BanRecord& ban, const ParamMap& params) {
    for (const std::string& item : Items(params, "IP", KeyListForm::kVerbatim)) {
        // 0 means that the item is no dotted address, or is 127.0.0.1. Without a dot it is then
        // read as hex, so "0A000001" becomes 10.0.0.1. With one it is dropped, and hasOldFields
        // gets the setting rewritten without it.
        uint32_t address = IpTextToNumber(item);
        if (address == 0) {
            ban.hasOldFields = true;
            if (item.find('.') == item.npos) address = ParseU32(item, 16).value;
        }
        if (address != 0) AddNumber(ban.addresses, address);
    }
    for (const std::string& item : Items(params, "computer_id", KeyListForm::kVerbatim)) {
        AddNumber(ban.computerIds, ParseU32(item).value);
    }
}

void ReadOldComputerIds(BanRecord& ban, const ParamMap& params) {
    for (const std::string& item : Items(params, "SID", KeyListForm::kVerbatim)) {
        // The old field holds text where the new one holds numbers, so the CRC-32 of the text
        // serves as the id.
        AddNumber(ban.computerIds, Crc32Update(kCrc32Start, item));
        ban.hasOldFields = true;
    }
}

void ReadTerms(BanRecord& ban, const ParamMap& params) {
    if (const auto flags = ParamLookup(params, "flags")) {
        ban.types = BanTypes::FromBits(static_cast<uint8_t>(ParseU32(*flags).value));
    }
    // Words replace the flag bits altogether when both are present.
    if (const auto words = ParamLookup(params, "type")) ban.types = ParseBanTypeWords(*words);
    if (const auto process = ParamLookup(params, "pid")) ban.processId = ParseU32(*process).value;
    ban.endTime = ParseU32(ParamLookup(params, "time").value_or("")).value;
    ban.message = UrlDecoded(ParamLookup(params, "message").value_or(""));
}

/// Every guest would be caught by what one of them left behind.
void KeepFromFollowing(BanRecord& ban) {
    ban.types.Set(BanType::kSticky, false);
    ban.addresses.clear();
    ban.computerIds.clear();
}

void SetOrRemove(ParamMap& params, std::string_view name, std::string value) {
    if (value.empty()) {
        params.Remove(name);
    } else {
        params.Set(name, std::move(value));
    }
}

}  // namespace

BanTypes ParseBanTypeWords(std::string_view text) {
    BanTypes types;
    while (!text.empty()) {
        const std::string_view word = ConsumeUntil(text, " ,");
        ConsumeWhile(text, [](char c) { return c == ' ' || c == ','; });
        for (const auto& [name, type] : kTypeWords) {
            if (EqualsNoCase(word, name)) types.Set(type);
        }
    }
    return types;
}

uint32_t BanClockNow() {
    return static_cast<uint32_t>(TimeLib::Now().seconds);
}

BanRecord BanRecord::Parse(std::string_view key, std::string_view value) {
    const std::string normalizedKey = NormalizeEntryKey(key);
    BanRecord ban{.key = std::string(key), .kind = EntryKeyKind(normalizedKey)};
    // The world is what follows the first ":". A key that ends there gets an empty world, not
    // none, and then applies in no world at all.
    if (const size_t colon = key.find(':'); colon != key.npos) ban.world = NormalizeWorldText(key.substr(colon + 1));
    if (ban.kind == BanKind::kAddress) ban.range = ParseAddressRange(EntrySubject(normalizedKey));

    const ParamMap params = ParseParamText(value);
    ReadTerms(ban, params);
    ReadKeys(ban, params);
    if (ban.IsSticky()) ReadStickyTraces(ban, params);
    ReadOldComputerIds(ban, params);
    // This comes last because ReadOldComputerIds adds ids to bans that are not sticky, too.
    if (EqualsNoCase(key, "guest")) KeepFromFollowing(ban);
    return ban;
}

std::string BanRecord::UpdatedValue(std::string_view oldValue) const {
    ParamMap params = ParseParamText(oldValue);
    SetOrRemove(params, "keys", JoinWithCommas(keysAsWritten, UrlEncoded));
    SetOrRemove(params, "IP", JoinWithCommas(addresses, IpNumberToText));
    SetOrRemove(params, "computer_id", JoinWithCommas(computerIds, [](uint32_t id) { return std::to_string(id); }));
    params.Remove("SID");
    return FormatParamText(params);
}

bool BanRecord::IsExpired() const {
    // A session ban ends with its process, whatever its time. A timed ban still holds in the
    // second endTime itself, and one without a time has 0 there and so has lapsed.
    return types.Has(BanType::kTimed) && !types.Has(BanType::kSession) && BanClockNow() > endTime;
}

bool BanRecord::AppliesHere(std::string_view scope) const {
    // A session ban with no pid counts as one of process 0.
    if (types.Has(BanType::kSession) && processId.value_or(0) != HostProcessId()) return false;
    // A ban with no world holds in every scope, even the empty one.
    return !world || (!scope.empty() && EqualsNoCase(scope, *world));
}

bool BanRecord::Spares(std::string_view ckey) const {
    return !ckey.empty() && std::ranges::count(whitelist, ckey) != 0;
}

std::string BanRecord::UserCkey() const {
    return ToCkey(EntryUserPart(key));
}

}  // namespace orvak::server
