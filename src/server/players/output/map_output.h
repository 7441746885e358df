#pragma once

#include <functional>
#include <utility>

#include "net/protocol/map_tick_records.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/to_client.h"
#include "server/players/clients/server_client.h"
#include "server/players/output/client_sending.h"

// What the map pass hands to the network and to shared records. On the world thread it is done at once. A map worker
// may change only its own client's record and read the world, so it keeps all else in order, and the world thread does
// it after the job, worker by worker.

namespace orvak::server {

/// What a worker has left for the world thread.
class MapWorkQueue {
public:
    void Add(std::function<void()> task) { tasks.push_back(std::move(task)); }
    /// Runs the tasks in the order in which they came, and empties the queue.
    void Run();
    bool IsEmpty() const { return tasks.empty(); }

private:
    std::vector<std::function<void()>> tasks;
};

/// Null on the world thread.
MapWorkQueue* ThreadMapQueue();
void SetThreadMapQueue(MapWorkQueue* queue);
inline bool IsOnMapWorker() {
    return ThreadMapQueue() != nullptr;
}

/// On a worker: whether a client's appearances that are about to be named were made known already in this item, so
/// that each is queued once. Cleared for every client.
void ForgetQueuedAppearances();

/// Sends at once, or once the job is done, to the client of that index if it is still there.
void SendMapMessage(ServerClient& client, Message message);

template <typename Fields>
requires requires {
    Fields::kType;
}
void SendMapMessage(ServerClient& client, Fields fields) {
    SendMapMessage(client, EncodeMessage(std::move(fields), WorldWireFormat()));
}

/// The client gets the definition of the appearance before the messages that follow, unless it has it. `kNoId` is
/// none.
void MakeAppearanceKnown(ServerClient& client, AppearanceId id);

/// The other side's version and build, which decide which fields the messages carry.
to_client::PeerVersion PeerOf(const ServerClient& client);

/// A value as the client is to be shown it, with the appearance that it names made known first.
to_client::ShownValue<> ShowMapValue(ServerClient& client, Value value);

/// Runs at once, or once the job is done.
void RunOnWorldThread(std::function<void()> task);

/// Whether more map messages would pile up behind what the link has not sent yet. A worker cannot tell, and says no.
bool IsLinkBusy(const ServerClient& client);

void FlushClientLink(ServerClient& client);

}  // namespace orvak::server
