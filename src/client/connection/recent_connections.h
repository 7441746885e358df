#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace orvak::client {

/// A world that the client has logged in to, and with which key.
struct RecentConnection {
    uint16_t keyIndex = 0;
    std::string keyName;
    std::string address;
    std::string worldName;
};

/// The worlds of this run, newest first, for the dot lines of the address prompt and the front end's list.
class RecentConnections {
public:
    /// True when the list changed.
    void Record(RecentConnection connection);
    /// The n-th newest, 0 being the newest.
    const RecentConnection* Get(size_t index) const { return index < list.size() ? &list[index] : nullptr; }
    /// The n-th newest of the key, after removing the newer ones of that key; nothing when there is none.
    std::optional<std::string> TakeForKey(uint16_t keyIndex, size_t back);
    void Clear() { list.clear(); }

private:
    std::deque<RecentConnection> list;
};

}  // namespace orvak::client
