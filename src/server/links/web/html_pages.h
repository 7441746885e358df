#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/players/browser/html_page_table.h"

// The world's texts and files as pages that a browser can show from the world's address: each gets a base address, the
// head text that its browser asked for, and its inline scripts wrapped for the browser client. World thread only.

namespace orvak::server {

inline constexpr uint32_t kNoCrc = 0xFFFFFFFF;

/// Where a tag of this name begins and where it ends (after its ">", or at the end of an unclosed tag). The name is
/// matched as given, so "/script" finds an end tag.
struct TagPlace {
    size_t start = 0;
    size_t end = 0;
};
std::optional<TagPlace> FindHtmlTag(std::string_view text, std::string_view name, size_t from = 0);

/// Copies the text, with the body of each inline script wrapped in the browser client's call.
void WrapInlineScripts(std::string& out, std::string_view text);

/// The page's name, such as "12.html"; empty when no world is loaded. A whole page without html or body tags is kept
/// as it is. The CRC is that of the text unless one is given. A new page is charged to the holder (`PageHolderOf`).
std::string RegisterHtmlPage(std::string_view text, std::string_view extension, uint32_t crc = kNoCrc,
                             bool isWholePage = false, std::string_view holder = {});

/// The address that pages name as their base: the one a browser gave, else the world's own.
std::string ServerAddressText(std::string_view browserAddress = {});

/// The page as one browser is to get it, with its base and its head text.
std::string PageForBrowser(const HtmlPage& page, std::string_view browserAddress, std::string_view headText);

}  // namespace orvak::server
