#include "server/players/clients/disconnect_history.h"

#include <algorithm>

namespace orvak::server {
namespace {

/// Made afresh: a text that is emptied keeps its block.
NetworkProfileInfo CountsOf(const NetworkProfileInfo& info) {
    return {.computerId = info.computerId,
            .connections = info.connections,
            .connectTime = info.connectTime,
            .disconnectTime = info.disconnectTime,
            .bytesReceived = info.bytesReceived,
            .bytesReceivedInflated = info.bytesReceivedInflated,
            .bytesReceivedCompressed = info.bytesReceivedCompressed,
            .bytesSent = info.bytesSent,
            .bytesSentInflated = info.bytesSentInflated,
            .bytesSentCompressed = info.bytesSentCompressed};
}

}  // namespace

void DisconnectHistory::Record(const NetworkProfileInfo& visit) {
    const auto earlier = std::ranges::find_if(entries, [&](const Entry& entry) {
        return TextOf(entry.key) == visit.key && TextOf(entry.address) == visit.address;
    });
    if (earlier == entries.end()) {
        entries.push_back({Keep(visit.key), Keep(visit.address), Keep(visit.connection), CountsOf(visit)});
        return;
    }

    using Info = NetworkProfileInfo;
    for (const auto count :
         {&Info::connections, &Info::bytesReceived, &Info::bytesReceivedInflated, &Info::bytesReceivedCompressed,
          &Info::bytesSent, &Info::bytesSentInflated, &Info::bytesSentCompressed}) {
        earlier->counts.*count += visit.*count;
    }
    earlier->counts.disconnectTime = visit.disconnectTime;
}

void DisconnectHistory::AppendTo(std::vector<NetworkProfileInfo>& connections) const {
    for (const Entry& entry : entries) {
        NetworkProfileInfo& info = connections.emplace_back(entry.counts);
        info.key = TextOf(entry.key);
        info.address = TextOf(entry.address);
        info.connection = TextOf(entry.connection);
    }
}

void DisconnectHistory::Clear() {
    texts = {};
    entries = {};
}

DisconnectHistory::TextSpan DisconnectHistory::Keep(std::string_view text) {
    const TextSpan span{static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(text.size())};
    texts += text;
    return span;
}

}  // namespace orvak::server
