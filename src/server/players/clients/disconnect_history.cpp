/*
 * Keeps a bounded list of closed connections, ordered from the least to the most recently seen,
 * and merges repeated visits into one entry. Entries hold their texts as offsets into one shared
 * buffer, so the buffer and the entries must change together. When the list is full, its oldest
 * part is dropped and the buffer is rebuilt from the texts still in use.
 */
#include "server/players/clients/disconnect_history.h"

#include <algorithm>
#include <cstddef>
#include <utility>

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

// A returning visitor must match in both key and address; the same key from elsewhere gets an
// entry of its own. The search is linear, within `kMostEntries`.
void DisconnectHistory::Record(const NetworkProfileInfo& visit) {
    const auto earlier = std::ranges::find_if(entries, [&](const Entry& entry) {
        return TextOf(entry.key) == visit.key && TextOf(entry.address) == visit.address;
    });
    if (earlier == entries.end()) {
        // At 1024 entries the oldest 256 go, and the new one makes 769, so the rebuilding is not
        // repeated for each newcomer.
        if (entries.size() >= kMostEntries) DropOldest();
        entries.push_back({Keep(visit.key), Keep(visit.address), Keep(visit.connection), CountsOf(visit)});
        return;
    }

    using Info = NetworkProfileInfo;
    // Only these add up. `connectTime`, `computerId` and the kind of connection stay those of the
    // first visit, while `disconnectTime` moves to the latest.
    for (const auto count :
         {&Info::connections, &Info::bytesReceived, &Info::bytesReceivedInflated, &Info::bytesReceivedCompressed,
          &Info::bytesSent, &Info::bytesSentInflated, &Info::bytesSentCompressed}) {
        earlier->counts.*count += visit.*count;
    }
    earlier->counts.disconnectTime = visit.disconnectTime;
    // The most recently seen stay last, and the last to be dropped.
    std::rotate(earlier, earlier + 1, entries.end());
}

void DisconnectHistory::AppendTo(std::vector<NetworkProfileInfo>& connections) const {
    for (const Entry& entry : entries) {
        NetworkProfileInfo& info = connections.emplace_back(entry.counts);
        info.key = TextOf(entry.key);
        info.address = TextOf(entry.address);
        info.connection = TextOf(entry.connection);
    }
}

// Both go together, since a span without its buffer would point past the end.
void DisconnectHistory::Clear() {
    texts = {};
    entries = {};
}

void DisconnectHistory::DropOldest() {
    // The old buffer stays alive under its own name while the new one is filled, so the views cut
    // from it hold throughout.
    const std::string old = std::exchange(texts, {});
    texts.reserve(old.size());
    const auto text = [&](TextSpan span) { return std::string_view(old).substr(span.offset, span.length); };
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 4));
    for (Entry& entry : entries) {
        for (TextSpan* span : {&entry.key, &entry.address, &entry.connection}) *span = Keep(text(*span));
    }
}

// Appends without looking for an equal text. The span is an offset, not a pointer, so it survives
// the growth of the buffer.
DisconnectHistory::TextSpan DisconnectHistory::Keep(std::string_view text) {
    const TextSpan span{static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(text.size())};
    texts += text;
    return span;
}

}  // namespace orvak::server
