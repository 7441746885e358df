// The count of users that the hub listing reports. A key with "@" is a visitor from elsewhere, and many of them may
// come through one address: they count once for it, and not at all where a key of this world comes from there too.

#include <algorithm>
#include <vector>

#include "net/keys/key_data.h"
#include "server/host/hub/server_hub_link.h"
#include "server/players/access/access_rules.h"
#include "server/players/clients/client_table.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kTelnetKeyStart = "Telnet ";

struct AddressCount {
    uint32_t address = 0;
    uint16_t count = 0;
    bool onlyVisitors = false;
};

bool IsGuestOrTerminal(std::string_view key) {
    return IsGuestKeyName(key) || StartsWithNoCase(key, kTelnetKeyStart);
}

}  // namespace

uint16_t CountListedUsers(bool guestsOnly) {
    std::vector<AddressCount> table;  // Sorted by address.
    uint16_t total = 0;
    ForEachClient([&](const ServerClient& client) {
        if (client.closing || !client.IsLoggedIn() || client.keyText.empty()) return;
        if (guestsOnly && !IsGuestOrTerminal(client.keyText)) return;
        const bool isVisitor = client.keyText.find('@') != std::string::npos;
        const uint32_t address = IpTextToNumber(client.address);
        const auto place = std::ranges::lower_bound(table, address, {}, &AddressCount::address);
        if (place == table.end() || place->address != address) {
            table.insert(place, {address, 1, isVisitor});
            ++total;
            return;
        }
        if (isVisitor) return;
        if (place->onlyVisitors) {
            total = static_cast<uint16_t>(total - place->count);
            *place = {address, 0, false};
        }
        ++place->count;
        ++total;
    });
    return total;
}

}  // namespace orvak::server
