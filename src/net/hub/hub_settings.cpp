#include "net/hub/hub_settings.h"

#include <array>
#include <utility>

#include "utils/bytes/protocol_constants.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kPagerSet = ConfigSetEnum::kPager;
constexpr ConfigSetEnum kOrvakSet = ConfigSetEnum::kOrvak;

constexpr std::array<std::pair<std::string_view, PagerStatusValue>, 4> kPagerStatusNames = {{
    {"off", PagerStatusValue::kOff},
    {"on", PagerStatusValue::kOn},
    {"private", PagerStatusValue::kPrivate},
    {"invisible", PagerStatusValue::kInvisible},
}};

constexpr std::array<std::string_view, 5> kReachabilityNames = {"low", "medium-low", "medium", "medium-high", "high"};

/// Seconds between registrations, by reachability level.
constexpr std::array<int32_t, 5> kStatusIntervals = {600, 120, 60, 30, 30};

HubAddress WithHubHost(HubAddress address) {
    if (address.host == kDefaultHubHost) {
        address.host = GetConfig(hub_link_setting::kHubHost, kDefaultHubHost, kOrvakSet);
    }
    return address;
}

std::optional<HubAddress> WithHubHost(std::optional<HubAddress> address) {
    return address ? std::optional(WithHubHost(*address)) : std::nullopt;
}

}  // namespace

PagerStatusValue PagerStatusSetting() {
    const std::string value = GetConfig(pager_setting::kPager, "on", kPagerSet);
    for (const auto& [name, status] : kPagerStatusNames) {
        if (value == name) return status;
    }
    return PagerStatusValue::kPrivate;
}

Reachability ReachabilitySetting() {
    const std::string value = GetConfig(pager_setting::kUnreachable, "medium-high", kPagerSet);
    for (size_t level = 0; level < kReachabilityNames.size(); ++level) {
        if (value == kReachabilityNames[level]) return static_cast<Reachability>(level);
    }
    return Reachability::kMediumHigh;
}

std::string_view ReachabilityName(uint32_t level) {
    return level < kReachabilityNames.size() ? kReachabilityNames[level] : kReachabilityNames.back();
}

TimeValue StatusIntervalFor(Reachability level) {
    return {kStatusIntervals[static_cast<size_t>(level)], 0};
}

uint16_t PagerPortSetting() {
    const std::string value = GetConfig(pager_setting::kPort, "0", kPagerSet);
    if (EqualsNoCase(value, "any")) return 0;
    return static_cast<uint16_t>(ParseU32(value).value);
}

bool ReportLocationOff() {
    return GetConfig(pager_setting::kReportLocation, "on", kPagerSet) == "off";
}

std::optional<HubAddress> ResolveHubAddress() {
    return WithHubHost(Config::Instance().ResolveHubAddress(/*useKnown=*/true));
}

std::optional<HubAddress> DropHubAddress() {
    return WithHubHost(Config::Instance().DropHubAddress(/*useKnown=*/true));
}

std::string HubPortsUrl() {
    return "http://" + GetConfig(hub_link_setting::kWebHost, kDefaultWebHost, kOrvakSet) + "/HubPorts";
}

std::string HubGamesPage(std::string_view hubPath) {
    const std::string fallback =
        "http://" + GetConfig(hub_link_setting::kWebHost, kDefaultWebHost, kOrvakSet) + "/games/";
    return GetConfig(pager_setting::kGamesPage, fallback, ConfigSetEnum::kPager) + std::string(hubPath);
}

std::string SupportPageUrl() {
    return "http://" + GetConfig(hub_link_setting::kWebHost, kDefaultWebHost, kOrvakSet) + "/support";
}

std::string DownloadPageUrl() {
    return GetConfig(hub_link_setting::kDownloadPage, std::string("http://") + kDefaultWebHost + "/download",
                     kOrvakSet);
}

}  // namespace orvak
