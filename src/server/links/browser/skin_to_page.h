#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/players/clients/server_client.h"

namespace orvak::server {

/// Lays the world's interface out as a browser page (message 229): one element per window and control, placed by its
/// anchors, with its parameters for the browser's page script; with the style groups of the browser's style sheet and
/// the script files of the web folder. Without `html` it is done once per browser; `html` that holds a "<div " is the
/// whole page.
void SkinToWebPage(ServerClient& client, std::optional<std::string_view> html = std::nullopt);

/// A length in CSS: pixels alone, a percentage of `total`, or a percentage less or more some pixels.
std::string CssLength(int32_t pixels, int32_t percent, int32_t total);

}  // namespace orvak::server
