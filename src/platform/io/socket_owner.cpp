#include "platform/io/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/descriptor.h"
#include "platform/io/sockets.h"
#include "platform/system_files.h"

namespace orvak::platform {
namespace {

constexpr uint32_t kLoopbackNet = 0x7F000000;
constexpr uint32_t kLoopbackMask = 0xFF000000;
constexpr uint32_t kLocalHost = 0x7F000001;

/// What the system said of the socket whose own end is `near` and whose peer is `far`.
struct Lookup {
    bool answered = false;  ///< False when it could not be asked; nothing was learnt.
    std::optional<uid_t> owner;
};

// The system's socket diagnostics find one socket by its two ends, however many the machine has.

struct DiagnosticsRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

/// A socket that no program holds any longer, such as one closed and waiting out its last packets, has no inode; the
/// system names root as its user, whoever made it.
constexpr uint32_t kNoInode = 0;

DiagnosticsRequest RequestFor(const SocketAddress& near, const SocketAddress& far) {
    DiagnosticsRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0U;
    request.body.id.idiag_sport = htons(near.port);
    request.body.id.idiag_dport = htons(far.port);
    request.body.id.idiag_src[0] = htonl(near.host);
    request.body.id.idiag_dst[0] = htonl(far.host);
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

/// Whether the socket that the system found has the two ends asked for. Where no connection has them, the system
/// names a socket that listens at the near end's port in its place, whoever took that port since.
bool HasEnds(const inet_diag_sockid& found, const inet_diag_sockid& asked) {
    return found.idiag_sport == asked.idiag_sport && found.idiag_dport == asked.idiag_dport &&
           found.idiag_src[0] == asked.idiag_src[0] && found.idiag_dst[0] == asked.idiag_dst[0];
}

/// The answer of the system to one request, which it gives before the request's send returns.
Lookup ReadAnswer(std::span<const uint8_t> answer, const inet_diag_sockid& asked) {
    nlmsghdr header{};
    if (answer.size() < sizeof header) return {};
    std::memcpy(&header, answer.data(), sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > answer.size()) return {};
    const std::span<const uint8_t> body = answer.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
    if (header.nlmsg_type == NLMSG_ERROR) {
        nlmsgerr error{};
        if (body.size() < sizeof error) return {};
        std::memcpy(&error, body.data(), sizeof error);
        // No socket has those two ends: the peer has gone.
        return {.answered = error.error == -ENOENT};
    }
    inet_diag_msg found{};
    if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY || body.size() < sizeof found) return {};
    std::memcpy(&found, body.data(), sizeof found);
    if (found.idiag_inode == kNoInode || !HasEnds(found.id, asked)) return {.answered = true};
    return {.answered = true, .owner = found.idiag_uid};
}

Lookup AskDiagnostics(const SocketAddress& near, const SocketAddress& far) {
    const Descriptor link(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (link.Get() < 0) return {};
    const DiagnosticsRequest request = RequestFor(near, far);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(link.Get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request)) {
        return {};
    }
    std::array<uint8_t, 1024> answer{};
    const ssize_t got = recv(link.Get(), answer.data(), answer.size(), MSG_DONTWAIT);
    if (got <= 0) return {};
    return ReadAnswer(std::span(answer).first(static_cast<size_t>(got)), request.body.id);
}

// Where the system has no socket diagnostics, its table of connections tells the same, read whole.

constexpr char kTcpTable[] = "/proc/net/tcp";

// The columns of a row of the table, after the row's number.
constexpr size_t kLocalColumn = 1;
constexpr size_t kRemoteColumn = 2;
constexpr size_t kUserColumn = 7;
constexpr size_t kInodeColumn = 9;
constexpr std::string_view kNoInodeText = "0";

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

std::optional<uid_t> FindOwner(std::string_view table, const std::string& near, const std::string& far) {
    while (!table.empty()) {
        const size_t end = std::min(table.find('\n'), table.size());
        const std::vector<std::string_view> columns = Columns(table.substr(0, end));
        table.remove_prefix(std::min(end + 1, table.size()));
        if (columns.size() <= kInodeColumn || columns[kLocalColumn] != near || columns[kRemoteColumn] != far) continue;
        if (columns[kInodeColumn] == kNoInodeText) return std::nullopt;
        uid_t user = 0;
        const std::string_view text = columns[kUserColumn];
        if (std::from_chars(text.data(), text.data() + text.size(), user).ec != std::errc{}) return std::nullopt;
        return user;
    }
    return std::nullopt;
}

std::optional<uid_t> ReadTable(const SocketAddress& near, const SocketAddress& far) {
    const std::optional<std::string> table = ReadSystemFile(kTcpTable);
    if (!table) return std::nullopt;
    return FindOwner(*table, TableEndpoint(near), TableEndpoint(far));
}

bool IsLoopbackHost(uint32_t host) {
    return (host & kLoopbackMask) == kLoopbackNet;
}

}  // namespace

std::optional<uid_t> LoopbackPeerOwner(int fd) {
    const std::optional<SocketAddress> own = LocalAddress(fd);
    const std::optional<SocketAddress> peer = PeerAddress(fd);
    if (!own || !peer || !IsLoopbackHost(peer->host)) return std::nullopt;
    const Lookup lookup = AskDiagnostics(*peer, *own);
    return lookup.answered ? lookup.owner : ReadTable(*peer, *own);
}

bool IsLocalPeerOfOwnUser(int fd) {
    const std::optional<SocketAddress> peer = PeerAddress(fd);
    if (!peer || peer->host != kLocalHost) return false;
    const std::optional<uid_t> owner = LoopbackPeerOwner(fd);
    return owner && *owner == geteuid();
}

}  // namespace orvak::platform
