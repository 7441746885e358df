/*
 * Does a client's map output at once on the world thread, and puts it off on a thread that has a
 * work queue. The thread's queue pointer is the switch: when it is null the work is done now,
 * otherwise it becomes a task for Run. Tasks that concern a client hold its index and look it up
 * again, since the client may be gone by then. Order matters: an appearance must be made known
 * before the message that names it is added.
 */
#include "server/players/output/map_output.h"

#include <algorithm>
#include <vector>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/appearance_definitions.h"

namespace orvak::server {
namespace {

thread_local MapWorkQueue* threadQueue = nullptr;
// Definitions that this thread has queued for its current client. They need a list of their own
// because they are not sent until the queue is run.
thread_local std::vector<AppearanceId> queuedAppearances;

}  // namespace

void MapWorkQueue::Run() {
    // The tasks are taken out first, so that one of them may add more without disturbing the loop.
    // Those wait for the next Run.
    std::vector<std::function<void()>> taken = std::exchange(tasks, {});
    for (std::function<void()>& task : taken) task();
}

MapWorkQueue* ThreadMapQueue() {
    return threadQueue;
}

void SetThreadMapQueue(MapWorkQueue* queue) {
    threadQueue = queue;
    queuedAppearances.clear();
}

void ForgetQueuedAppearances() {
    queuedAppearances.clear();
}

void SendMapMessage(ServerClient& client, Message message) {
    if (!threadQueue) return SendToClient(client, message);
    threadQueue->Add([index = client.index, message = std::move(message)] {
        if (ServerClient* found = GetServerClient(index)) SendToClient(*found, message);
    });
}

void MakeAppearanceKnown(ServerClient& client, AppearanceId id) {
    if (id == kNoId) return;
    if (!threadQueue) return SendAppearance(client.index, id);
    if (client.knownAppearances.Contains(MakeAppearanceValue(id))) return;
    if (std::ranges::find(queuedAppearances, id) != queuedAppearances.end()) return;
    queuedAppearances.push_back(id);
    threadQueue->Add([index = client.index, id] { SendAppearance(index, id); });
}

to_client::PeerVersion PeerOf(const ServerClient& client) {
    return {client.clientVersion, client.clientBuild};
}

// A turf, movable or area whose record is not found keeps its tag and datum but has `kNoId` as its
// appearance, which MakeAppearanceKnown ignores. Tags without a case give an empty value.
to_client::ShownValue<> ShowMapValue(ServerClient& client, Value value) {
    to_client::ShownValue<> shown{.tag = value.tag, .datum = value.datum};
    switch (value.tag) {
        case ValueTag::kTurf: {
            const MapCell* cell = GetTurfCellOfValue(value);
            shown.appearance = cell ? cell->appearance : kNoId;
            break;
        }
        case ValueTag::kObj:
        case ValueTag::kMob: {
            const Movable* movable = GetMovable(value);
            shown.serial = movable ? movable->serial : 0;
            shown.appearance = movable ? movable->appearance : kNoId;
            break;
        }
        case ValueTag::kArea: {
            const Area* area = GetArea(value.datum);
            shown.appearance = area ? area->appearance : kNoId;
            break;
        }
        case ValueTag::kNumber: break;
        default: return {};
    }
    MakeAppearanceKnown(client, shown.appearance);
    return shown;
}

void RunOnWorldThread(std::function<void()> task) {
    if (!threadQueue) return task();
    threadQueue->Add(std::move(task));
}

bool IsLinkBusy(const ServerClient& client) {
    return !threadQueue && client.link && client.link->HasPendingOutput();
}

void FlushClientLink(ServerClient& client) {
    if (!threadQueue) {
        if (client.link) client.link->Flush();
        return;
    }
    threadQueue->Add([index = client.index] {
        ServerClient* found = GetServerClient(index);
        if (found && found->link) found->link->Flush();
    });
}

}  // namespace orvak::server
