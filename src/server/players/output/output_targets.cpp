// Which clients a script means.

#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/model/world/turfs.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/output.h"

namespace orvak::server {
namespace {

// Gathers each client once without searching the list. Every instance has a stamp of its own and
// leaves it on the clients it takes, so one gathering must be finished before the next begins.
class Recipients {
public:
    void Add(ClientId index) {
        ServerClient* client = GetServerClient(index);
        if (!client || !(client->IsLoggedIn() || client->loginState == LoginState::kCgiRequest)) return;
        // Marks the client and reads its former mark in one step. With stamp 7, a client marked 6
        // is added and now bears 7, so a second Add finds 7 and does nothing.
        if (std::exchange(client->outputStamp, stamp) != stamp) indexes.push_back(index);
    }

    void AddPlayers(std::span<const Value> players) {
        for (const Value player : players) Add(IdIfType(ClientOfTarget(player), ValueTag::kClient));
    }

    /// Asks the players where they are, since an area may have far more turfs than it has of them.
    void AddThoseInArea(Value area) {
        ForEachClient([&](const ServerClient& client) {
            const Mob* mob = client.GetMobRecord();
            // For a mob on a turf the area is the location of that turf. Otherwise the mob's own
            // location is compared, so a mob inside an object is not counted.
            if (mob && (mob->IsOnTurf() ? GetValueLoc(mob->loc) : mob->loc) == area) Add(client.index);
        });
    }

    std::vector<ClientId> indexes;

private:
    static inline uint64_t lastStamp = 0;

    // Raised before it is used, so the first gathering has stamp 1 and none has 0.
    uint64_t stamp = ++lastStamp;
};

}  // namespace

Value ClientOfTarget(Value target) {
    const Mob* mob = GetMob(IdIfType(target, ValueTag::kMob));
    const ClientId client = mob ? mob->client : IdIfType(target, ValueTag::kClient);
    // A mob without a player and a client that has left both end up as null here.
    return world.clients.Find(client) ? Value{ValueTag::kClient, client} : kNullValue;
}

ClientId GetClientOfUsr(Value usr) {
    const Mob* mob = GetMob(IdIfType(usr, ValueTag::kMob));
    if (mob && world.clients.Find(mob->client)) return mob->client;
    RuntimeError("bad usr");
    return kNoId;
}

std::vector<ClientId> RecipientsOf(Value target) {
    Recipients recipients;
    switch (target.tag) {
        case ValueTag::kMob:
        case ValueTag::kClient: recipients.AddPlayers({&target, 1}); break;
        case ValueTag::kList:
            if (const ListRecord* list = GetList(target)) recipients.AddPlayers({list->items, list->length});
            break;
        case ValueTag::kArgs:
        case ValueTag::kMobGroup: recipients.AddPlayers(ItemsOf(target)); break;
        case ValueTag::kTurf:
        case ValueTag::kTurfContents:
            // Objects come up here as well as mobs; ClientOfTarget gives null for them, and Add
            // then drops them.
            ForEachInContents(GetContentsHeads(target), [&](Movable& movable) {
                recipients.AddPlayers({&movable.self, 1});
            });
            break;
        case ValueTag::kArea:
        case ValueTag::kAreaContents: recipients.AddThoseInArea({ValueTag::kArea, target.datum}); break;
        case ValueTag::kWorld:
        case ValueTag::kWorldContents:
            ForEachClient([&](const ServerClient& client) { recipients.Add(client.index); });
            break;
        default: break;
    }
    // A member of a local is not moved by a plain return, so without std::move the list would be
    // copied.
    return std::move(recipients.indexes);
}

}  // namespace orvak::server
