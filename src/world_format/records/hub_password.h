#pragma once

#include <string>
#include <string_view>

namespace orvak {

/// The form in which a world keeps `world.hub_password` and sends it to the hub.
std::string HashHubPassword(std::string_view password);

}  // namespace orvak
