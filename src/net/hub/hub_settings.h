#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utils/scheduling/time_value.h"
#include "utils/settings/hub_address.h"

// The settings that the hub link reads and writes, with their defaults.

namespace orvak {

/// How the pager status setting reads.
enum class PagerStatusValue : uint32_t { kOff = 0, kOn = 1, kPrivate = 2, kInvisible = 3 };

/// How reachable the machine's pager listener is, from the setting "pager-unreachable".
enum class Reachability : uint8_t { kLow = 0, kMediumLow = 1, kMedium = 2, kMediumHigh = 3, kHigh = 4 };

namespace pager_setting {
inline constexpr std::string_view kPager = "pager";
inline constexpr std::string_view kUnreachable = "pager-unreachable";
inline constexpr std::string_view kPort = "pager-port";
inline constexpr std::string_view kReportLocation = "report-location";
inline constexpr std::string_view kShowLurkers = "show-lurkers";
/// Where the hub's web site shows a game: the page for a hub path is this and the hub path.
inline constexpr std::string_view kGamesPage = "games-page";
}  // namespace pager_setting

namespace hub_link_setting {
inline constexpr std::string_view kHubDataTime = "hub_mtime";
inline constexpr std::string_view kNewsTime = "pnews_time";
/// The machine that the default hub address stands for, and the operator's web host, which serves the port list.
inline constexpr std::string_view kHubHost = "hub-host";
inline constexpr std::string_view kWebHost = "hub-web-host";
/// Where the out-of-date notice sends people.
inline constexpr std::string_view kDownloadPage = "download-page";
}  // namespace hub_link_setting

PagerStatusValue PagerStatusSetting();
Reachability ReachabilitySetting();
std::string_view ReachabilityName(uint32_t level);
TimeValue StatusIntervalFor(Reachability level);
/// 0 for "any": a port of the system's choosing.
uint16_t PagerPortSetting();
bool ReportLocationOff();

/// The hub address from the shared settings, with the default host replaced by "hub-host" when that is set.
std::optional<HubAddress> ResolveHubAddress();
/// Strikes the current address off the known ones first.
std::optional<HubAddress> DropHubAddress();
/// "http://" and the web host and "/HubPorts".
std::string HubPortsUrl();
std::string DownloadPageUrl();
/// The help pages of the web site: "http://", the web host and "/support".
std::string SupportPageUrl();
/// The page of the hub's web site that shows a game.
std::string HubGamesPage(std::string_view hubPath);

}  // namespace orvak
