/*
 * Runs one pass of output over the clients. `SendMaps` visits the slots on the world thread, sends
 * logged-in clients what is due, and either builds their map updates there or marks native clients
 * for a pool of workers, whose queued work it runs once they are done. `client.map` records what
 * was already sent and what still waits. The other functions feed that state with changed turfs
 * and with messages that must follow the next map update. Sending can drop a client, so pointers
 * are looked up again through a `ClientTicket` after such steps.
 */
#include "server/players/map/map_sending.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "net/protocol/map_messages.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/browser/web_definitions.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/map/map_update.h"
#include "server/players/map/web_map_sender.h"
#include "server/players/output/map_output.h"
#include "server/players/view/client_view.h"
#include "server/players/view/screen_objects.h"
#include "server/players/view/shown_objects.h"
#include "server/players/view/stat_panels.h"
#include "server/procs/reply_waits.h"
#include "utils/scheduling/threaded_load.h"

namespace orvak::server {
namespace {

/// The HUD goes every this many due updates, and the stat panel every `kStatRhythm`, unless asked for sooner.
constexpr uint32_t kHudRhythm = 16;
constexpr uint32_t kStatRhythm = 8;
/// Clients that a worker takes at once while there are enough for all.
constexpr int kClientsPerTake = 4;

/// Counts the passes, from 0 to 255 and round again, to spread the clients' updates over the ticks.
uint8_t sendCounter = 0;
/// The pass of each round that lets go of what browsers have not used for long.
constexpr uint8_t kHousekeepingPass = 255;

// A negative view radius means a world without a map; a radius of 0 still counts as having one.
bool ShowsMap() {
    return world.settings.view.radius >= 0;
}

// The index shifts each client's turn, so that clients of equal spacing do not all fall due in one
// pass. With spacing 4, index 3 is due when the counter is 5: place 8, remainder 0, `rhythmPlace`
// 2. `rhythmPlace` counts turns, not passes, so a rhythm of 8 at spacing 4 comes round every 32
// passes. A spacing of 0 is taken as 1.
bool IsDue(const ServerClient& client, uint32_t& rhythmPlace) {
    const uint32_t interval = std::max<uint32_t>(client.updateSpacing, 1);
    const uint32_t place = sendCounter + client.index;
    rhythmPlace = place / interval;
    return place % interval == 0;
}

void SendCommandTexts(ServerClient& client) {
    ClientMapState& state = client.map;
    if (state.sentCommandPrompt.Get() == client.commandPrompt.Get() &&
        state.sentCommandText.Get() == client.commandText.Get()) {
        return;
    }
    // Recorded before the send, because sending can drop the client and its state with it.
    state.sentCommandPrompt = client.commandPrompt;
    state.sentCommandText = client.commandText;
    SendToClient(client, to_client::CommandTexts{StringText(IdIfType(client.commandPrompt.Get(), ValueTag::kString)),
                                                 StringText(IdIfType(client.commandText.Get(), ValueTag::kString))});
}

}  // namespace

void SendRemovedImages(ServerClient& client) {
    ClientMapState& state = client.map;
    if (state.removedImages.empty()) return;
    // On the client's next turn this flag makes `UpdateNativeClient` clear `sentImageSync`, so
    // that a new sync follows the deletions.
    client.updateFlags.Set(ClientUpdate::kImages);
    to_client::ImagesDeleted message;
    for (const ImageId image : std::exchange(state.removedImages, {})) message.items.push_back({image});
    SendToClient(client, std::move(message));
}

namespace {

void SendImageSyncOnce(ServerClient& client) {
    // `exchange` sets the mark and tells whether it was set already, so one sync goes out until
    // `UpdateNativeClient` clears the mark again.
    if (std::exchange(client.map.sentImageSync, true)) return;
    SendMapMessage(client, to_client::ImageSync{});
}

/// The messages that wait for a map update that a world without a map never sends.
void SendQueuedAfterUpdate(ServerClient& client) {
    // The queue is moved out first. Whatever is queued while these go out waits for a later pass,
    // and the loop's storage stays valid even if the client is dropped.
    std::vector<ClientMapState::AfterUpdate> after = std::exchange(client.map.afterUpdate, {});
    const ClientTicket ticket(client);
    for (ClientMapState::AfterUpdate& queued : after) {
        ServerClient* found = ticket.Find();
        if (!found) return;
        SendToClient(*found, queued.message);
    }
}

/// The map update of a client that was left for the workers.
void SendMapsForClient(ClientId index) {
    ServerClient* client = GetServerClient(index);
    // This is called for every index, by the workers or by `SendMaps` itself, so empty slots and
    // unmarked clients have to fall through here.
    if (!client || !client->map.waitsForWorker) return;
    MapTimer timer;
    ForgetQueuedAppearances();
    BuildMapUpdate(index);
    // Building can end with the client gone, so the old pointer must not be used after it.
    if (!(client = GetServerClient(index))) return;
    SendImageSyncOnce(*client);
    FlushClientLink(*client);
    client->map.waitsForWorker = false;
    timer.AddTime(MapRow::kPerClient);
}

// Spreads `SendMapsForClient` over threads. Each worker has a slot of its own for its queue and
// figures, which therefore need no lock while it runs; the list of ended workers is shared and is
// appended to under `endedMutex`.
class MapWorkers final : public ZalkThreadedLoad {
public:
    // Called here and not left to the base destructor: by the time that runs, the overrides and
    // the slots that the threads use would already be gone.
    ~MapWorkers() override { Shutdown(); }

    /// The queues and profiles of the workers, in the order in which they ended.
    void RunQueues() {
        SendMapsProfile& profile = world.extensions.Get<SendMapsProfile>();
        // Reads `ended` without the mutex, so it relies on `Run` having returned with every worker
        // ended. Taking the list also empties it, so that no slot is run or counted twice.
        for (const int worker : std::exchange(ended, {})) {
            Slot& slot = *slots[static_cast<size_t>(worker)];
            slot.queue.Run();
            profile.AddAll(slot.profile);
        }
    }

protected:
    void Prepare(uintptr_t, uintptr_t) override {
        next = 0;
        ended.clear();
        while (slots.size() < static_cast<size_t>(workerCount)) slots.push_back(std::make_unique<Slot>());
        const bool isEnabled = world.extensions.Get<SendMapsProfile>().isEnabled;
        for (const std::unique_ptr<Slot>& slot : slots) {
            // Slots are kept from pass to pass. Without this, `RunQueues` would add the figures of
            // earlier passes to the world's profile again.
            slot->profile.ClearFigures();
            slot->profile.isEnabled = isEnabled;
        }
    }
    // Hands out plain client indices up to the limit, not just those of marked clients;
    // `SendMapsForClient` sorts them out.
    Batch TakeWork() override { return TakeFromRange(next, static_cast<int>(ClientIndexLimit())); }
    void RunItem(int item) override { SendMapsForClient(static_cast<ClientId>(item)); }
    void ThreadStart(int worker) override {
        Slot& slot = *slots[static_cast<size_t>(worker)];
        // The thread keeps pointers into its slot until `ThreadEnd`. They survive growth of
        // `slots` because the vector holds each slot through a `unique_ptr`.
        SetThreadMapQueue(&slot.queue);
        SetThreadMapProfile(&slot.profile);
    }
    void ThreadEnd(int worker) override {
        SetThreadMapQueue(nullptr);
        SetThreadMapProfile(nullptr);
        const std::lock_guard lock(endedMutex);
        ended.push_back(worker);
    }

private:
    struct Slot {
        MapWorkQueue queue;
        SendMapsProfile profile;
    };

    int next = 0;
    std::vector<std::unique_ptr<Slot>> slots;
    std::mutex endedMutex;
    std::vector<int> ended;
};

MapWorkers& Workers() {
    static MapWorkers workers;
    return workers;
}

/// What a native client is sent each pass. False when it is gone.
bool UpdateNativeClient(ServerClient& client, uint32_t& marked) {
    const ClientTicket ticket(client);
    MapTimer timer;
    SendRemovedImages(client);
    timer.Lap(MapRow::kDeletedImages);
    SendCommandTexts(client);
    uint32_t place = 0;
    // Deleted images and command texts go on every pass; everything below waits for the client's
    // turn.
    if (!IsDue(client, place)) {
        FlushClientLink(client);
        return true;
    }
    if (place % kHudRhythm == 0 || client.updateFlags.Has(ClientUpdate::kScreen)) {
        client.updateFlags.Clear(ClientUpdate::kScreen);
        SendScreenObjects(client);
        timer.Lap(MapRow::kHudUpdate);
    }
    ServerClient* found = ticket.Find();
    if (!found) return false;
    // Cleared ahead of the map update, so that the sync goes out behind it, whether from here or
    // from `SendMapsForClient`.
    if (found->updateFlags.Has(ClientUpdate::kImages)) found->map.sentImageSync = false;
    if (place % kStatRhythm == 0 || found->updateFlags.Has(ClientUpdate::kStats)) {
        found->updateFlags.Clear(ClientUpdate::kStats);
        StartStatRefresh(*found);
        if (!(found = ticket.Find())) return false;
        timer.Lap(MapRow::kStatpanelUpdate);
        // Mob contents keep strictly to the rhythm: a stat refresh that was asked for early does
        // not bring them along.
        if (place % kStatRhythm == 0) SendMobContents(*found);
    }
    if (ShowsMap()) {
        PrepareClientView(*found);
        // The view is prepared on this thread either way. With several map threads only the
        // building is put off, and `marked` later settles how many workers are started.
        if (hosting.mapThreads > 1) {
            found->map.waitsForWorker = true;
            ++marked;
        } else {
            BuildMapUpdate(found->index);
            if (!(found = ticket.Find())) return false;
        }
        timer.Lap(MapRow::kMapData);
    } else {
        SendQueuedAfterUpdate(*found);
        if (!(found = ticket.Find())) return false;
    }
    // A client left for the workers gets its sync in `SendMapsForClient`; sent from here, it would
    // arrive before the map update it belongs behind.
    if (!found->map.waitsForWorker) {
        SendImageSyncOnce(*found);
        timer.End(MapRow::kPerClient);
    }
    FlushClientLink(*found);
    return true;
}

/// What a browser's client is sent each pass. Browsers are kept on the world thread: none waits for a worker.
void UpdateWebClient(ServerClient& client) {
    const ClientTicket ticket(client);
    uint32_t place = 0;
    if (!IsDue(client, place)) {
        FlushClientLink(client);
        return;
    }
    // Unlike a native client, a browser gets even these two only on its turn.
    SendRemovedImages(client);
    SendCommandTexts(client);
    // The rhythm merely raises the flag, so that a timed refresh and a requested one take the same
    // path.
    if (place % kHudRhythm == 0) client.updateFlags.Set(ClientUpdate::kScreen);
    if (client.updateFlags.Has(ClientUpdate::kScreen)) SendWebScreenObjects(client);
    ServerClient* found = ticket.Find();
    if (!found) return;
    if (place % kStatRhythm == 0 || found->updateFlags.Has(ClientUpdate::kStats)) {
        found->updateFlags.Clear(ClientUpdate::kStats);
        StartStatRefresh(*found);
        if (!(found = ticket.Find())) return;
        if (place % kStatRhythm == 0) SendMobContents(*found);
    }
    if (!(found = ticket.Find())) return;
    if (ShowsMap()) {
        if (found->updateFlags.Has(ClientUpdate::kViewBox)) SendWebMapGeometry(*found);
        SendWebClientIcon(*found);
        if (!(found = ticket.Find())) return;
        MapTimer timer;
        SendWebMapUpdate(*found);
        if (!(found = ticket.Find())) return;
        timer.End(MapRow::kWebClients);
    }
    FlushClientLink(*found);
}

}  // namespace

void SendMaps() {
    SendMapsProfile& profile = world.extensions.Get<SendMapsProfile>();
    SetThreadMapProfile(&profile);
    MapTimer whole;
    MapTimer timer;
    if (sendCounter == kHousekeepingPass) ExpireWebImages();
    timer.Lap(MapRow::kInitialHousekeeping);

    uint32_t marked = 0;
    for (ClientId index = 0; index < ClientIndexLimit(); ++index) {
        ServerClient* client = GetServerClient(index);
        if (!client) continue;
        // `OnTick` can end with the client dropped, and the ticket tells whether the same one is
        // still there.
        const ClientTicket ticket(*client);
        if (client->link) client->link->OnTick();
        if (!(client = ticket.Find())) continue;
        // Held values expire for clients that are still logging in too, hence the place before the
        // login check.
        ExpireHeldValues(*client);
        if (!client->IsLoggedIn()) continue;
        // A client whose link still has output waiting is passed over, so that updates do not pile
        // up behind a slow connection. Its flags and queues stay as they are for a later turn.
        if (client->link && client->link->HasPendingOutput()) continue;
        if (client->kindBits.Has(ConnectionKind::kWeb)) {
            UpdateWebClient(*client);
            continue;
        }
        if (!client->IsNative()) {
            SendCommandTexts(*client);
            if (ServerClient* found = ticket.Find(); found && found->link) found->link->Flush();
            continue;
        }
        UpdateNativeClient(*client, marked);
    }

    MapWorkers& workers = Workers();
    // There are never more workers than marked clients: 5 marked with 4 threads gives 4, and 1
    // marked gives 1. Below 2 the pool is not run, and the loop below builds what was marked on
    // this thread.
    const int workerCount = static_cast<int>(std::min<uint32_t>(marked, hosting.mapThreads));
    if (workerCount < 2) {
        workers.Cleanup();
        for (ClientId index = 0; index < ClientIndexLimit(); ++index) SendMapsForClient(index);
    } else {
        workers.Run(0, 0, workerCount, kClientsPerTake);
        workers.RunQueues();
        ForEachClient([](ServerClient& client) { SendParticleChanges(client); });
    }
    timer.Lap(MapRow::kClientLoop);

    // Advanced after the loop, so that all clients of a pass are judged by the same count. As a
    // `uint8_t` it goes from 255 back to 0 by itself.
    ++sendCounter;
    timer.Lap(MapRow::kCleanup);
    whole.End(MapRow::kSendMaps);
}

namespace {

/// Whether the client holds the object as it is now, so that a request that names it may go at once.
bool HoldsCurrentForm(const ServerClient& client, Value object) {
    const ClientMapState& state = client.map;
    switch (object.tag) {
        case ValueTag::kObj:
        case ValueTag::kMob: {
            const Movable* movable = GetMovable(object);
            const ObjectTree& tree = object.Is(ValueTag::kMob) ? state.mobs : state.objs;
            // The search needs the records sorted by id. It finds the first one that is not below
            // the id, so an exact match must still be checked.
            const auto found = std::ranges::lower_bound(tree.records, object.datum, {}, &ObjectRecord::id);
            // The id alone is not enough: the serial and appearance must agree with the live
            // object, and a record with a change still to be sent counts as out of date.
            return movable && found != tree.records.end() && found->id == object.datum &&
                   found->serial == movable->serial && found->appearance == movable->appearance &&
                   !found->changes.Has(RecordChanges{RecordChange::kAppearance, RecordChange::kPending});
        }
        case ValueTag::kTurf: {
            const std::optional<TurfPoint> point = TurfValueToXYZ(object);
            // A turf has no record to compare here. It counts as held when it lies in the window
            // last sent and no image changes are outstanding.
            return point && state.sentCentre && state.sentCentre->z == point->z &&
                   state.sentWindow.Contains(point->x, point->y) && !client.updateFlags.Has(ClientUpdate::kImages);
        }
        case ValueTag::kArea: {
            const Area* area = GetArea(object.datum);
            const auto found = std::ranges::lower_bound(state.areas.records, object.datum, {}, &AreaRecord::id);
            return area && found != state.areas.records.end() && found->id == object.datum &&
                   found->appearance == area->appearance && !found->isChanged;
        }
        default: return false;
    }
}

}  // namespace

// True means that the request was sent or queued. False means that the object is not one this
// client can be asked to render, or that the client has gone.
bool SendRenderRequest(ServerClient& client, Value object, uint32_t request) {
    const to_client::Render message{request, {object.tag, object.datum}};
    bool defer = false;
    if (IsAtomTag(object.tag)) {
        defer = !HoldsCurrentForm(client, object);
    } else if (object.Is(ValueTag::kImage)) {
        if (!client.images.Contains(object)) return false;
        defer = client.updateFlags.Has(ClientUpdate::kImages);
    } else if (object.Is(ValueTag::kAppearance)) {
        if (object.datum == kNoId) return false;
        const ClientTicket ticket(client);
        // The request names the appearance by its id alone, so the client has to learn of it
        // first, and that step can already drop the client.
        MakeAppearanceKnown(client, object.datum);
        ServerClient* found = ticket.Find();
        if (!found) return false;
        SendToClient(*found, message);
        return ticket.Find() != nullptr;
    } else {
        return false;
    }
    if (defer) {
        // Has the next map update cover the atom, which the queued request then follows. An image
        // needs no reference, as it waits only for image changes that are already flagged.
        if (object.tag != ValueTag::kImage) AddPendingReference(client.map, {object.tag, object.datum});
        std::vector<OwnedValue> held;
        // The held value turns null when the object is deleted, which is how
        // `DropMessagesOfDeletedObjects` finds this request and answers whoever waits for it.
        held.emplace_back(object);
        SendAfterMapUpdate(client, EncodeMessage(message, WorldWireFormat()), std::move(held), request);
        return true;
    }
    const ClientTicket ticket(client);
    SendToClient(client, message);
    return ticket.Find() != nullptr;
}

void StopMapWorkers() {
    Workers().Shutdown();
}

// Sends nothing itself: it notes for each client what its next map update must repeat. A client
// that was shown the turf neither in its window nor among its far turfs is left alone.
void NoteTurfChangedForClients(TurfId turf) {
    const MapExtent& extent = world.map.extent;
    // Ids count from 0, so of 100 turfs the last is 99. Anything beyond has no point on the map.
    if (turf >= extent.TurfCount()) return;
    const TurfPoint point = extent.PointOf(turf);
    ForEachClient([&](ServerClient& client) {
        ClientMapState& state = client.map;
        const bool takesChangedCells = client.clientVersion >= to_client::kChangedCellsSince;
        const bool inWindow =
            state.sentCentre && state.sentCentre->z == point.z && state.sentWindow.Contains(point.x, point.y);
        if (inWindow) {
            if (takesChangedCells) {
                state.changedTurfs.push_back(turf);
                return;
            }
            // An older client has no message for one cell: it is sent its whole window again.
            state.mustResendWindow = true;
            state.changedTurfs.clear();
            return;
        }
        // `farTurfs` must be kept sorted by id for this search to work.
        if (!std::ranges::binary_search(state.farTurfs, turf)) return;
        if (takesChangedCells) {
            state.changedTurfs.push_back(turf);
        } else {
            state.mustResendFarTurfs = true;
        }
    });
}

void SendAfterMapUpdate(ServerClient& client, Message message, std::vector<OwnedValue> held,
                        std::optional<uint32_t> renderRequest) {
    client.map.afterUpdate.push_back({std::move(message), std::move(held), renderRequest});
}

void DropMessagesOfDeletedObjects(ServerClient& client) {
    std::vector<uint32_t> unanswered;
    // Requests are only collected during the erase and answered after it, so that nothing set off
    // by an answer can meet the queue half erased. A message is lost as soon as one of its held
    // values is null; one that holds nothing always stays.
    std::erase_if(client.map.afterUpdate, [&](const ClientMapState::AfterUpdate& queued) {
        const bool isLost = std::ranges::any_of(queued.held, [](const OwnedValue& held) { return held->IsNull(); });
        if (isLost && queued.renderRequest) unanswered.push_back(*queued.renderRequest);
        return isLost;
    });
    // Taken before the loop, which then no longer touches `client` while answers go out.
    const Value asked = client.AsValue();
    for (const uint32_t request : unanswered) {
        ResolveReplyValue({.kind = WaitKind::kRender, .key = request, .client = asked}, kNullValue);
    }
}

}  // namespace orvak::server
