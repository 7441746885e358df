#include "utils/settings/setting_sources.h"

#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using enum ConfigSetEnum;
using enum SettingWord;

constexpr ConfigLevels kPortLevels{ConfigLevelBit::kSystem, ConfigLevelBit::kUser, ConfigLevelBit::kRelative};

constexpr SettingSource kSources[] = {
    // The server's own.
    {kTolvane, "trusted-world", kHost, kHostLevels},  // the folders whose worlds run with full access
    {kTolvane, "host-address", kHost, kHostLevels},   // the address, and so the machines, that players come from
    {kTolvane, "webclient", kHost, kHostLevels},      // whether browsers may play
    {kTolvane, "verbose", kWorld, kEveryLevel},       // only how much of a runtime error the log shows
    {kTolvane, "map-threads", kWorld, kEveryLevel},   // bounded by the server, and spent on the world's own maps
    // Added to what the host allows, a world's ports can only narrow it.
    {kOrvak, "ports", kWorld, kPortLevels},

    // Whole sets.
    {kTolvane, "", kHost, kHostLevels},
    {kAdmin, "", kWorld, kEveryLevel},      // whom the world lets reboot it and read its debug pages: its own to name
    {kOrvak, "", kHost, kHostLevels},       // the hub and the web host that vouch for keys, the shared secrets, the
                                            // guest prefix, the download page that the host is sent to
    {kHub, "", kHost, kHostLevels},         // what the hub said about each hub path
    {kMyHub, "", kHost, kHostLevels},       // the worlds installed from the hub
    {kHosts, "", kHost, kHostLevels},       // the logins kept for each hub path
    {kServerAuth, "", kHost, kHostLevels},  // the certificates that players' keys logged in with
    {kClientAuth, "", kHost, kHostLevels},  // the player's own certificates
    // The host's bans, and those that worlds asked the host to keep. A ban only keeps somebody out, and a world may
    // write bans: so they are read where the host keeps them even when that is in a world's folder, or a world that
    // runs from the host's own folder would write bans that never hold.
    {kBan, "", kWorld, kHostLevels},
    {kFriends, "", kHost, kHostLevels},  // whose friends may come in
    {kPager, "", kHost, kHostLevels},    // the pager and the location reporter
    {kPravik, "", kHost, kHostLevels},   // the player's own options, the guest password among them
};

/// For settings that no row names.
constexpr SettingSource kUnnamed{kOrvak, "", kHost, kHostLevels};

}  // namespace

std::span<const SettingSource> SettingSources() {
    return kSources;
}

const SettingSource& SourceOf(ConfigSetEnum set, std::string_view key) {
    const SettingSource* whole = nullptr;
    for (const SettingSource& source : kSources) {
        if (source.set != set) continue;
        if (source.key.empty()) {
            whole = whole ? whole : &source;
        } else if (EqualsNoCase(source.key, key)) {
            return source;
        }
    }
    return whole ? *whole : kUnnamed;
}

}  // namespace orvak
