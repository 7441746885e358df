/*
 * Turns a settings group into the name that its files share.
 */
#include "utils/settings/config_set.h"

#include <array>

namespace orvak {

std::string_view ConfigSetName(ConfigSetEnum set) {
    // In the order of the enum, whose number is the index.
    static constexpr std::array<std::string_view, kConfigSetCount> kNames = {
        "orvak",   "pravik", "tolvane", "karnap", "hosts", "hub",     "MyHub",   "admin", "keyban",
        "release", "cauth",  "sauth",   "ipban",  "pager", "hostban", "friends", "skins", "ban",
    };
    return kNames[static_cast<size_t>(set)];
}

}  // namespace orvak
