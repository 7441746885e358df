// The share of a turn of the loop that the input of all sockets has together. A socket that the system announces
// reads at once while the turn has some of the share left and nobody waits for theirs; otherwise it joins the end of
// those who wait, and the system stops announcing it. At each turn those who wait are served first, in their order,
// each with its part of the share, until it is spent; one that is left with input waits again at the end. So a crowd
// that sends as fast as it can costs each turn the share at most, whatever its size, and a link that has just come
// waits for those before it to have their part, which the more of them there are the smaller it is.

#include <algorithm>
#include <optional>

#include "net/links/socket_lib.h"
#include "net/links/socket_records.h"
#include "platform/io/event_loop.h"

namespace orvak {
namespace {

/// All sockets together read no more than this from the system in a turn.
constexpr size_t kReadBudgetInAll = 4 * 1024 * 1024;
/// However many wait, each has at least this part of a turn's share.
constexpr size_t kFewestMessagesOfAPart = 16;
constexpr size_t kFewestBytesOfAPart = 16 * 1024;

}  // namespace

SocketLib::TurnShare& SocketLib::ShareOfThisTurn() {
    TurnShare& turn = *share;
    if (turn.turn != loop.TurnNumber()) {
        turn.turn = loop.TurnNumber();
        turn.messages = kMessagesPerTurnInAll;
        turn.bytes = kReadBudgetInAll;
    }
    return turn;
}

/// What an announced socket may read in the present turn: the part of one that waited and is served, or else all that
/// a socket may have in a turn, of what is left, unless others wait before it. Nothing when it must wait.
std::optional<SocketLib::Part> SocketLib::PartForReading(Entry& entry) {
    constexpr Part kWholePart{.messages = kMessagesPerTurn, .bytes = kBytesPerTurn};
    if (entry.blocking) return kWholePart;
    const TurnShare& turn = ShareOfThisTurn();
    if (turn.serving == &entry) return turn.servingPart;
    if (entry.waitsForShare || !turn.waiting.empty() || turn.messages == 0 || turn.bytes == 0) return std::nullopt;
    return kWholePart;
}

void SocketLib::StartReading(Entry& entry, Part part) {
    const TurnShare& turn = ShareOfThisTurn();
    entry.messageBudget = std::min(part.messages, turn.messages);
    entry.readBudget = std::min(part.bytes, turn.bytes);
    entry.systemDrained = false;
    entry.outOfShare = false;
}

bool SocketLib::TakeMessages(Entry& entry, size_t count) {
    TurnShare& turn = ShareOfThisTurn();
    if (entry.messageBudget == 0 || turn.messages == 0) {
        entry.outOfShare = true;
        return false;
    }
    entry.messageBudget -= std::min(count, entry.messageBudget);
    --turn.messages;
    return true;
}

void SocketLib::TakeBytes(Entry& entry, size_t count) {
    TurnShare& turn = ShareOfThisTurn();
    entry.readBudget -= std::min(count, entry.readBudget);
    turn.bytes -= std::min(count, turn.bytes);
    // Another socket that a nested turn served may have spent the share meanwhile.
    entry.readBudget = std::min(entry.readBudget, turn.bytes);
}

size_t SocketLib::TakeReadBudget(SocketId socket, size_t wanted) {
    const std::shared_ptr<Entry> entry = Find(socket);
    if (!entry || !entry->dispatching || entry->blocking || IsLoopbackSocket(socket)) return wanted;
    const size_t allowed = std::min({wanted, entry->readBudget, ShareOfThisTurn().bytes});
    TakeBytes(*entry, allowed);
    if (allowed < wanted) entry->outOfShare = true;
    return allowed;
}

bool SocketLib::TakeMessageBudget(SocketId socket, MessageCost cost) {
    const std::shared_ptr<Entry> entry = Find(socket);
    if (!entry || !entry->dispatching || entry->blocking || IsLoopbackSocket(socket)) return true;
    return TakeMessages(*entry, cost == MessageCost::kRestOfTurn ? entry->messageBudget : 1);
}

/// Stops the system announcing it until its turn comes.
void SocketLib::WaitForShare(Entry& entry) {
    entry.outOfShare = false;
    if (std::exchange(entry.waitsForShare, true)) return;
    TurnShare& turn = *share;
    turn.waiting.push_back(Find(entry.socket));
    if (!entry.dispatching) UpdateWatch(entry);
    ScheduleShareServing();
}

/// Once a turn while any wait, since a task posted in a turn runs in the next.
void SocketLib::ScheduleShareServing() {
    if (std::exchange(share->serveScheduled, true)) return;
    Post([this] {
        share->serveScheduled = false;
        ServeThoseWaitingForShare();
    });
}

void SocketLib::ServeThoseWaitingForShare() {
    TurnShare& turn = ShareOfThisTurn();
    const size_t waiting = turn.waiting.size();
    if (waiting == 0) return;
    turn.servingPart = {
        .messages = std::clamp(kMessagesPerTurnInAll / waiting, kFewestMessagesOfAPart, kMessagesPerTurn),
        .bytes = std::clamp(kReadBudgetInAll / waiting, kFewestBytesOfAPart, kBytesPerTurn)};
    for (size_t left = waiting; left > 0 && turn.messages > 0 && turn.bytes > 0 && !turn.waiting.empty(); --left) {
        const std::shared_ptr<Entry> entry = turn.waiting.front().lock();
        turn.waiting.pop_front();
        if (!entry || !std::exchange(entry->waitsForShare, false)) continue;
        if (entry->dispatching || !entry->callback || !entry->mode.Has(SocketEvent::kRead)) {
            // It waits again once it reads, or once the reading under way ends, and its end is heard of meanwhile.
            entry->outOfShare = true;
            UpdateWatch(*entry);
            continue;
        }
        turn.serving = entry.get();
        Event_io(entry->socket, {.readable = true});
        turn.serving = nullptr;
    }
    if (!turn.waiting.empty()) ScheduleShareServing();
}

}  // namespace orvak
