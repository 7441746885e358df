#pragma once

#include <optional>
#include <string_view>

// A browser is a program of whoever runs it, but the page inside it is anyone's: any site that the browser shows may
// open a link to the world. So a browser's link speaks for the host only from a page of the host's own: one that the
// world itself serves on this machine, or one of the site that the host names for its players' web client page
// (the setting "hub-web-host"). A browser names the page in the "Origin" of its request, which no page can write.
// World thread only.

namespace orvak::server {

/// The origin that a browser writes for a page that cannot be named, which the world writes for one too.
inline constexpr std::string_view kUnnamedPage = "null";

/// Whether a link or request that this page made may count as the host's own program, when its peer is a program of
/// the host's own user. No page, as for a program that is not a browser, may; so may the origins, exactly as a browser
/// writes them, of the world's own pages ("http://" and an address that the world's port serves, with its port) and
/// of the host's web client site (over "http" or "https"). Any other, "null" among them, may not.
bool IsPageOfHost(std::optional<std::string_view> page);

}  // namespace orvak::server
