#include "platform/io/socket_owner.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/sockets.h"
#include "platform/system_files.h"

namespace orvak::platform {
namespace {

constexpr char kTcpTable[] = "/proc/net/tcp";
constexpr uint32_t kLoopbackNet = 0x7F000000;
constexpr uint32_t kLoopbackMask = 0xFF000000;

// The columns of a row of the table, after the row's number.
constexpr size_t kLocalColumn = 1;
constexpr size_t kRemoteColumn = 2;
constexpr size_t kUserColumn = 7;

/// As the table spells an endpoint: the address as it lies in memory, then the port, both in hexadecimal.
std::string TableEndpoint(const SocketAddress& address) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", htonl(address.host), address.port);
    return text;
}

std::vector<std::string_view> Columns(std::string_view row) {
    std::vector<std::string_view> columns;
    while (true) {
        const size_t start = row.find_first_not_of(' ');
        if (start == row.npos) return columns;
        row.remove_prefix(start);
        const size_t end = std::min(row.find(' '), row.size());
        columns.push_back(row.substr(0, end));
        row.remove_prefix(end);
    }
}

/// The owner of the socket whose own end is `near` and whose peer is `far`.
std::optional<uid_t> FindOwner(std::string_view table, const std::string& near, const std::string& far) {
    while (!table.empty()) {
        const size_t end = std::min(table.find('\n'), table.size());
        const std::vector<std::string_view> columns = Columns(table.substr(0, end));
        table.remove_prefix(std::min(end + 1, table.size()));
        if (columns.size() <= kUserColumn || columns[kLocalColumn] != near || columns[kRemoteColumn] != far) continue;
        uid_t user = 0;
        const std::string_view text = columns[kUserColumn];
        if (std::from_chars(text.data(), text.data() + text.size(), user).ec != std::errc{}) return std::nullopt;
        return user;
    }
    return std::nullopt;
}

bool IsLoopbackHost(uint32_t host) {
    return (host & kLoopbackMask) == kLoopbackNet;
}

}  // namespace

std::optional<uid_t> LoopbackPeerOwner(int fd) {
    const std::optional<SocketAddress> own = LocalAddress(fd);
    const std::optional<SocketAddress> peer = PeerAddress(fd);
    if (!own || !peer || !IsLoopbackHost(peer->host)) return std::nullopt;
    const std::optional<std::string> table = ReadSystemFile(kTcpTable);
    if (!table) return std::nullopt;
    return FindOwner(*table, TableEndpoint(*peer), TableEndpoint(*own));
}

}  // namespace orvak::platform
