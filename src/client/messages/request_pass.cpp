#include "client/messages/request_pass.h"

#include <vector>

#include "client/messages/message_reading.h"
#include "net/links/net_file.h"
#include "net/protocol/to_server.h"

namespace orvak::client {

namespace {

/// From this version the world takes a list of resource ids; before it, one file at a time.
constexpr uint32_t kResourceListsSince = 303;
/// From this version the world answers the first resource list even before the player's mob is known.
constexpr uint32_t kEarlyRequestsSince = 402;

/// A file that is to run once it has arrived comes before others of its kind.
constexpr uint8_t kRunWhenReceivedBonus = 10;

/// The ids of the highest priority met, and those after them; none when a file asked for earlier is still missing.
std::vector<uint32_t> ChooseResources(ZalkClientCore& client) {
    ResourceTable& resources = client.resources;
    const WorldSession& session = client.worldSession;
    // The list of files to run is sorted by id, and walked beside the ids.
    auto toRun = session.runWhenReceived.begin();
    std::vector<uint32_t> chosen;
    uint8_t highest = 0;
    for (uint32_t id = 0; id < resources.Count(); ++id) {
        ClientResource* record = resources.Get(id);
        if (!record) continue;
        if (!record->flags.Has(ResourceFlag::kRequested)) {
            if (record->flags.Has(ResourceFlag::kMissing)) return {};
            continue;
        }
        uint8_t priority = resources.RequestPriority(id, *record, session.effects, session.preload);
        while (toRun != session.runWhenReceived.end() && toRun->first < id) ++toRun;
        if (toRun != session.runWhenReceived.end() && toRun->first == id) priority += kRunWhenReceivedBonus;
        if (priority == 0) {
            resources.Unwant(id);
            continue;
        }
        if (priority > highest) {
            highest = priority;
            chosen.clear();
        }
        chosen.push_back(id);
    }
    return chosen;
}

/// A world compiled before resource lists hands out one file at a time, on the link's own download list.
void DownloadResourceFile(ZalkClientCore& client, uint32_t id) {
    ClientResource* record = client.resources.Get(id);
    GameLink* link = client.connection.Link();
    if (!record || !link) return;
    link->ExpectFile(&client.resources.MainCache(), MessageType::kRequestedFile, record->crc, kNoFileId);
}

void RequestResourceFiles(ZalkClientCore& client) {
    if (!client.worldSession.preloadAddress.empty()) return;
    std::vector<uint32_t> chosen = ChooseResources(client);
    const uint32_t worldVersion = client.world.server.worldVersion;
    const bool oneAtATime = worldVersion != 0 && worldVersion < kResourceListsSince;
    if (oneAtATime && chosen.size() > 1) chosen.resize(1);
    for (uint32_t id : chosen) client.resources.Get(id)->flags.Clear(ResourceFlag::kRequested);
    if (oneAtATime && !chosen.empty()) {
        DownloadResourceFile(client, chosen.front());
    } else if (!chosen.empty()) {
        SendToWorld(client, to_server::ResourcesRequest{.items = std::move(chosen)});
    }
    client.resources.CheckRequired(false);
}

/// The ids of a table's records that want their data, each losing the mark.
template <typename Table, typename Flag>
std::vector<uint32_t> TakeWanted(Table& table, Flag wanted) {
    std::vector<uint32_t> ids;
    table.ForEachWithId([&](uint32_t id, auto& record) {
        if (!record.flags.Has(wanted)) return;
        record.flags.Clear(wanted);
        ids.push_back(id);
    });
    return ids;
}

template <typename Request>
void SendIfAny(ZalkClientCore& client, std::vector<uint32_t> ids) {
    if (!ids.empty()) SendToWorld(client, Request{.items = std::move(ids)});
}

void RequestDefinitions(ZalkClientCore& client) {
    ClientWorld& world = client.world;
    SendIfAny<to_server::IdArraysRequest>(client,
                                          TakeWanted(world.AppearanceLists(), AppearanceListFlag::kDataRequested));
    std::vector<uint32_t> appearances;
    world.Appearances().ForEach([&](ClientAppearance& record) {
        if (!record.states.Has(AppearanceState::kRequested)) return;
        record.states.Clear(AppearanceState::kRequested);
        appearances.push_back(record.id);
    });
    SendIfAny<to_server::AppearancesRequest>(client, std::move(appearances));
    SendIfAny<to_server::MobsRequest>(client,
                                      TakeWanted(world.Movables(MovableKind::kMob), MovableFlag::kDataRequested));
    SendIfAny<to_server::ObjsRequest>(client,
                                      TakeWanted(world.Movables(MovableKind::kObj), MovableFlag::kDataRequested));
    SendIfAny<to_server::AreasRequest>(client, TakeWanted(world.Areas(), AreaFlag::kDataRequested));
    std::vector<VerbNumber> verbs;
    for (uint32_t id : TakeWanted(world.Verbs(), VerbFlag::kDataRequested)) verbs.push_back({id});
    if (!verbs.empty()) SendToWorld(client, to_server::VerbsRequest{.items = std::move(verbs)});
}

}  // namespace

void SendResourceRequests(ZalkClientCore& client) {
    ClientWorld& world = client.world;
    WorldSession& session = client.worldSession;
    session.effects = EffectFlags::FromBits(client.effects.Effective());
    const bool ready = world.playerMob != kNoClientId ||
                       (world.server.version >= kEarlyRequestsSince && session.resourceListsReceived > 0);
    if (!ready) return;
    if (session.effects.Bits() != session.lastEffectsSent) {
        session.lastEffectsSent = session.effects.Bits();
        SendToWorld(client, to_server::EffectsChanged{session.effects});
    }
    if (!world.pendingRequest) return;
    world.pendingRequest = false;
    // The names of files that the front end asked for, whose ids only the world knows.
    if (const std::vector<std::string> names = client.lookups.TakeAskedNames(); !names.empty()) {
        SendToWorld(client, to_server::ResourceNames{.items = {names.begin(), names.end()}});
    }
    RequestResourceFiles(client);
    RequestDefinitions(client);
}

void SendAppearanceRelease(ZalkClientCore& client, std::span<const uint32_t> ids) {
    if (ids.empty()) return;
    SendToWorld(client, to_server::AppearanceRelease{.items = std::vector<uint32_t>(ids.begin(), ids.end())});
}

}  // namespace orvak::client
