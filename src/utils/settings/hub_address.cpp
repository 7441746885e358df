/*
 * Works out the hub's host and port from the shared settings and remembers the answer with the
 * change count it was based on. A remembered choice is checked against the files before it is
 * used, and made anew when the count differs. The last address goes first, then a random known one
 * or the default host. Choosing also tidies the settings, so even asking whether the hub is
 * disabled can delete records.
 */
#include "utils/settings/hub_address.h"

#include <chrono>

#include "utils/addresses/query_params.h"
#include "utils/addresses/url_parts.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/numbers/random.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kSet = ConfigSetEnum::kOrvak;

constexpr std::chrono::seconds kLastAddressLifespan = std::chrono::hours(1);
constexpr char kDefaultPort[] = "6001";
constexpr char kAlternatePort[] = "20002";

bool NamesAnotherMachine(std::string_view host) {
    return !host.empty() && host != "localhost" && host != "127.0.0.1";
}

}  // namespace

std::optional<HubAddress> HubAddressChoice::Resolve(bool useKnown) {
    if (!StillHolds(useKnown)) choice = Choose(useKnown);
    return choice.address;
}

std::optional<HubAddress> HubAddressChoice::Drop(bool useKnown) {
    if (!choice.text.empty()) {
        QueryParams known = KnownAddresses();
        known.DelParam(choice.text);
        if (known.IsEmpty()) {
            config.Delete(hub_setting::kKnownAddresses, kSet, ConfigLevel::kUser);
        } else {
            config.SetValue(hub_setting::kKnownAddresses, known.GetUrlParamStr(), kSet, ConfigLevel::kUser);
        }
        config.Write();
        Forget();
    }
    return Resolve(useKnown);
}

bool HubAddressChoice::IsDisabled() {
    const std::optional<HubAddress> address = StillHolds(true) ? choice.address : Choose(true).address;
    return !address || EqualsNoCase(address->host, "none");
}

bool HubAddressChoice::StillHolds(bool useKnown) {
    config.CheckFiles(kSet);
    // A fallback does not satisfy a caller who wants known addresses, but a known address
    // satisfies either caller. A choice without an address never holds, so the settings are looked
    // at again each time.
    return choice.address && choice.changeCount == config.ChangeCount(kSet) && !(useKnown && IsFallback());
}

HubAddressChoice::Choice HubAddressChoice::Choose(bool useKnown) {
    ExpireLastAddress();
    config.Delete(hub_setting::kRetiredAddress, kSet, ConfigLevel::kUser);

    const auto chosen = [this](std::optional<HubAddress> address, std::string text) {
        // The count is read after the deletions above, so that they do not outdate the new choice.
        return Choice{std::move(address), std::move(text), config.ChangeCount(kSet)};
    };
    const std::string last = Setting(hub_setting::kLastAddress).value_or("");
    if (const auto address = Parse(last)) return chosen(address, last);
    if (!useKnown) return chosen(DefaultAddress(), "");

    const QueryParams known = KnownAddresses();
    if (known.IsEmpty()) return {};
    const std::string& text = known[RandLong() % known.Count()].name;
    // An entry that cannot be parsed gives the default address but keeps its text, so that Drop
    // can still strike it off.
    return chosen(Parse(text).value_or(DefaultAddress()), text);
}

void HubAddressChoice::ExpireLastAddress() {
    const int32_t storedAt = ParseInt32(Setting(hub_setting::kLastAddressTime).value_or("")).value;
    const std::chrono::seconds age(int64_t{TimeLib::Now().seconds} - storedAt);
    // Stored at 1000, an address lasts through 4600 and goes at 4601. A negative age means that
    // the stored time lies in the future, and the address goes as well.
    if (age.count() < 0 || age > kLastAddressLifespan)
        config.Delete(hub_setting::kLastAddress, kSet, ConfigLevel::kUser);
}

std::optional<HubAddress> HubAddressChoice::Parse(std::string_view text) {
    UrlParts parts;
    if (text.empty() || !parts.Parse(text)) return std::nullopt;
    HubAddress address = DefaultAddress();
    // A host that names this machine is passed over but its port is kept: localhost with port 7000
    // gives the default host with port 7000.
    if (NamesAnotherMachine(parts.host.value_or(""))) address.host = *parts.host;
    if (!parts.port.value_or("").empty()) address.port = *parts.port;
    return address;
}

HubAddress HubAddressChoice::DefaultAddress() {
    return {kDefaultHubHost, Setting(hub_setting::kAlternateHub) ? kAlternatePort : kDefaultPort};
}

QueryParams HubAddressChoice::KnownAddresses() {
    QueryParams known;
    known.ParseParamStr(Setting(hub_setting::kKnownAddresses).value_or(""));
    return known;
}

std::optional<std::string> HubAddressChoice::Setting(std::string_view key) {
    const ConfigRecordPtr record = config.Get(key, kSet);
    return record ? std::optional(record->value) : std::nullopt;
}

std::string HubWebAddress() {
    return "http://" + GetConfig("hub-web-host", kDefaultWebHost, ConfigSetEnum::kOrvak) + "/";
}

std::string MakeHubPageUrl(int32_t hubId, int32_t channel) {
    // Hub 12 with channel 3 gives "games/?hub=12;channel=3" after the web address.
    const std::string page = StrFormat("%sgames/?hub=%d", HubWebAddress().c_str(), hubId);
    if (channel == kHubEntryPage) return page;
    if (channel == kHubSubscriptionPage) return page + ";dlsub=1";
    return page + StrFormat(";channel=%d", channel);
}

}  // namespace orvak
