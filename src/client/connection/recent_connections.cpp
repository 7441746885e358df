#include "client/connection/recent_connections.h"

#include <algorithm>
#include <vector>

namespace orvak::client {

void RecentConnections::Record(RecentConnection connection) {
    const auto sameKey = std::ranges::find(list, connection.keyIndex, &RecentConnection::keyIndex);
    if (sameKey != list.end() && sameKey->keyName == connection.keyName && sameKey->address == connection.address) {
        sameKey->worldName = std::move(connection.worldName);
        return;
    }
    list.push_front(std::move(connection));
}

std::optional<std::string> RecentConnections::TakeForKey(uint16_t keyIndex, size_t back) {
    std::vector<size_t> ofKey;
    for (size_t index = 0; index < list.size(); ++index) {
        if (list[index].keyIndex == keyIndex) ofKey.push_back(index);
    }
    if (back >= ofKey.size()) return std::nullopt;
    std::string address = list[ofKey[back]].address;
    // The newer ones lie before it; erasing the later first keeps the places of the earlier.
    for (size_t newer = back; newer-- > 0;) list.erase(list.begin() + static_cast<ptrdiff_t>(ofKey[newer]));
    return address;
}

}  // namespace orvak::client
