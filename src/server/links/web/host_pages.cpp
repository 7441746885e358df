#include "server/links/web/host_pages.h"

#include <algorithm>
#include <string>

#include "net/hub/hub_settings.h"
#include "net/links/socket_lib.h"
#include "server/model/hosting/hosting_state.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kPlainScheme = "http://";
constexpr std::string_view kSecureScheme = "https://";
constexpr uint32_t kPlainDefaultPort = 80;
/// The names by which this machine's browsers reach a world that listens on its loopback address.
constexpr std::string_view kLoopbackNames[] = {"127.0.0.1", "localhost"};
/// A world bound to it listens on every address, as one bound to none does.
constexpr std::string_view kEveryAddress = "0.0.0.0";

/// The host of a page at the world's port, or nothing for a page of another scheme or port. A browser leaves out the
/// port of its scheme.
std::optional<std::string_view> HostAtWorldsPort(std::string_view page) {
    if (hosting.port == 0 || !StartsWithNoCase(page, kPlainScheme)) return std::nullopt;
    page.remove_prefix(kPlainScheme.size());
    const std::string suffix = hosting.port == kPlainDefaultPort ? "" : StrFormat(":%u", hosting.port);
    if (!page.ends_with(suffix)) return std::nullopt;
    page.remove_suffix(suffix.size());
    return page;
}

bool IsLoopbackName(std::string_view host) {
    return std::ranges::any_of(kLoopbackNames, [host](std::string_view name) { return EqualsNoCase(host, name); });
}

bool IsAddressInDigits(std::string_view host) {
    return !host.empty() && std::ranges::all_of(host, [](char c) { return IsAsciiDigit(c) || c == '.'; });
}

/// A page at an address where another program may listen on the world's port is not the world's: one bound to an
/// address serves only that one, and one bound to every address serves the loopback address, the machine's own
/// address and that at which the hub sees the machine.
bool IsWorldsOwnPage(std::string_view page) {
    const std::optional<std::string_view> host = HostAtWorldsPort(page);
    if (!host || host->empty()) return false;
    const auto isAt = [&](std::string_view address) { return !address.empty() && EqualsNoCase(*host, address); };
    if (!hosting.bindAddress.empty() && hosting.bindAddress != kEveryAddress) {
        return IsLoopbackName(hosting.bindAddress) ? IsLoopbackName(*host) : isAt(hosting.bindAddress);
    }
    if (IsLoopbackName(*host) || isAt(hosting.internetAddress)) return true;
    // The machine's own address may take a look-up to learn: only a page that could be at it waits for that.
    return IsAddressInDigits(*host) && isAt(SocketLib::Instance().ReturnMyIPAddress());
}

bool IsPageOfWebClientSite(std::string_view page) {
    const std::string site = GetConfig(hub_link_setting::kWebHost, kDefaultWebHost, ConfigSetEnum::kOrvak);
    if (site.empty()) return false;
    return EqualsNoCase(page, StrCat(kPlainScheme, site)) || EqualsNoCase(page, StrCat(kSecureScheme, site));
}

}  // namespace

bool IsPageOfHost(std::optional<std::string_view> page) {
    return !page || IsWorldsOwnPage(*page) || IsPageOfWebClientSite(*page);
}

}  // namespace orvak::server
