/*
 * Keeps the record of every connection in a slot whose number is the client's index, from the
 * moment its link is added until it is dropped. A record enters `world.clients` separately, so a
 * client may hold a slot while scripts cannot name it yet. Dropping and reconnecting share one
 * logout path, which runs script procs that may call back into this code. That path therefore
 * works on a shared pointer to the record, and changes the state that guards against a second pass
 * before any proc runs. A separate index from ckey to clients answers lookups by player, and the
 * rights checks build on those lookups and on the link.
 */
#include "server/players/clients/client_table.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>

#include "platform/clocks.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/effects/animation_step.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/objects/mob_links.h"
#include "server/model/objects/variables.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/players/client_messages.h"
#include "server/players/clients/disconnect_history.h"
#include "server/players/clients/steam_login_checks.h"
#include "server/procs/reply_waits.h"
#include "utils/containers/stores/free_places.h"
#include "utils/resources/rsc_table.h"
#include "utils/scheduling/global_timer.h"
#include "utils/settings/settings.h"

namespace orvak::server {
namespace {

constexpr std::string_view kLoopbackAddress = "127.0.0.1";

struct ClientTable {
    /// Shared only with a logout under way, whose procs may drop the client.
    std::vector<std::shared_ptr<ServerClient>> slots;
    FreePlaces freeSlots;
    // Slots in use, logged in or not. `slots.size()` also counts the emptied ones.
    uint32_t count = 0;
    // Raised before use, so the first session is 1 and 0 names none.
    uint64_t lastSessionSerial = 0;
    uint32_t completedLogins = 0;
    DisconnectHistory disconnections;
    GlobalTimer countReport;
    /// Each ckey that clients have been given, with the clients given it, so that the one of a key is found without a
    /// look through all. An entry is checked as it is found: one whose client has gone, or has another ckey since, is
    /// dropped then.
    std::unordered_map<StringId, std::set<ClientId>> byCkey;
} table;

uint32_t WallSeconds() {
    return static_cast<uint32_t>(std::chrono::floor<std::chrono::seconds>(platform::WallNow()).count());
}

// Swaps only the session part of the record for a fresh one; the rest, such as index and link,
// stays. The new serial makes each `ClientTicket` of the old session find null. What the old
// session still held is destroyed on return, when the client already shows the new state.
void BeginSession(ServerClient& client) {
    ClientSession session{.sessionSerial = ++table.lastSessionSerial, .lastActiveTick = world.ticks};
    std::swap<ClientSession>(client, session);
}

/// Lets go of all that the client holds of the world but its declared vars. That may run `Del` procs.
void ReleaseSession(ServerClient& client) {
    // The Steam library is told that the user has gone.
    if (client.steamCheck != SteamCheck::kNotAsked) EndSteamTicketCheck(client.steamId);
    // The fields are emptied one by one, not just by the swap in `BeginSession`, so that a `Del`
    // proc started by one of them sees a client that is still consistent.
    ClearStringId(client.key);
    client.gender = Gender::kNeuter;
    client.pixelOffsets = {};
    ReleaseAnimationChain(client.animation);
    ClearAppearanceSlot(client.appearance);
    ClearAppearanceSlot(client.compositeAppearance);
    client.screen.Clear();
    client.images.Clear();
    client.knownAppearances.Clear();

    // One at a time and in place, where the deletion of one object still finds the references to another.
    VisitSessionValues(client, [](OwnedValue& slot) { slot = {}; });
    BeginSession(client);
}

// Takes the client out of the world for good. The waits go first, while `self` still names the
// client, and the ckey is forgotten before the session that holds it.
void LeaveWorld(ServerClient& client) {
    const Value self = client.AsValue();
    CancelReplyWaitsOf(self, [self](const ReplyWait& wait) { return wait.client == self; });
    ForgetClientCkey(client);
    ReleaseSession(client);  // of what `Logout` has stored there
    ClearVarStore(client);
    // A proc run by the logout may have dropped the client already, in a nested pass that finished
    // this work. Going on would erase the object twice.
    if (world.clients.Find(client.index) != &client) return;
    world.clients.Detach(client.index);
    client.type = kNoId;
    // The erasure is told of the references beyond one, and the record starts again at 1: a
    // `refCount` of 4 passes 3.
    EraseObject(self, std::exchange(client.refCount, 1) - 1);
}

// Goes from `Del`, with the mob still attached, to `Logout`, with the client and mob parted and
// the session empty. The login state is put back first, so that a drop from within either proc
// does not call `Del` a second time.
void ResetClientForLogout(ServerClient& client) {
    const LoginState state = std::exchange(client.loginState, LoginState::kConnected);
    if (!client.IsInWorld()) {
        ForgetClientCkey(client);
        return ReleaseSession(client);
    }

    const bool runsProcs = world.isLoaded;
    if (runsProcs && (state == LoginState::kLoggedIn || state == LoginState::kCgiRequest)) {
        CallProcByName(client.mob.Get(), kServerCall, FixedName::kDel, client.AsValue());
    }
    // Rooted because the client's own hold on the mob is gone from here on, and `Logout` needs it
    // after the session has been released.
    const RootedValue mob(UnlinkClientMob(client));
    // Before the session lets go of the ckey that the client is indexed by.
    ForgetClientCkey(client);
    ReleaseSession(client);
    if (runsProcs) CallMobLogout(mob.Get());
    LeaveWorld(client);
}

// Needs a link, so it must be called before `DropServerClient` takes that away.
NetworkProfileInfo DescribeConnection(const ServerClient& client) {
    NetworkProfileInfo info = client.link->Traffic();
    info.address = client.address;
    // A world that asks a question says who hosts it.
    info.key = client.displayKey.empty() ? client.topicKey : client.displayKey;
    info.connection = ConnectionKindText(client);
    info.computerId = client.computerId.value_or(0);
    info.connectTime = static_cast<uint32_t>(client.connectTime);
    return info;
}

void RecordDisconnection(const ServerClient& client) {
    NetworkProfileInfo visit = DescribeConnection(client);
    visit.disconnectTime = WallSeconds();
    table.disconnections.Record(visit);
}

// Only a client with a `displayKey` enters the history, so connections that never gave one leave
// no entry.
void AnnounceDeparture(const ServerClient& client) {
    if (!client.keyText.empty()) HostUserEvent(client.keyText, UserEvent::kLoggedOut);
    if (client.kindBits.Has(ConnectionKind::kWorldLink)) {
        HostUserEvent(client.address.empty() ? "localhost" : client.address, UserEvent::kWorldLinkClosed);
    }
    if (!client.displayKey.empty()) RecordDisconnection(client);
}

// A world hosted for one use ends here only once a login has been completed: a connection that
// came and went before that leaves it running. A world run for CGI ends regardless.
void TidyAfterLastClient() {
    if (!IsWorldRunning() || world.isEnding) return;
    if (hosting.cgi || (hosting.once && CompletedLoginCount() > 0)) return RequestWorldShutdown();
    UpdateTickTimer();
    if (Cache& cache = world.resources->DynamicCache(); cache.IsOpen()) cache.Purge(false);
}

/// Whether `CountPlayers` counts it.
bool IsPlayer(const ServerClient& client) {
    if (client.kindBits.Has({ConnectionKind::kHttp, ConnectionKind::kWorldLink})) return false;
    // A native client counts only once it has a key to show, while telnet and web clients count
    // from the start.
    return !client.IsNative() || !client.displayKey.empty();
}

/// The slot for a new client, or `kNoId` when the table is full or cannot grow.
ClientId TakeFreeSlot() {
    const auto index = static_cast<ClientId>(
        table.freeSlots.Lowest(table.slots.size(), [](size_t slot) { return !table.slots[slot]; }));
    // An index equal to `kNoId` could not be told from no client at all, so the table counts as
    // full there.
    if (index == kNoId) return kNoId;
    try {
        // If the allocation after this fails, the new slot stays empty, which every reader of the
        // table takes for nobody.
        if (index == table.slots.size()) table.slots.emplace_back();
        table.slots[index] = std::make_shared<ServerClient>();
    } catch (const std::bad_alloc&) {
        return kNoId;
    }
    return index;
}

}  // namespace

ClientId AddServerClient(ClientLink& link) {
    const ClientId index = TakeFreeSlot();
    if (index == kNoId) {
        ServerLogPrintf("Server out of memory\n");
        return kNoId;
    }
    ServerClient& client = *table.slots[index];
    client.index = index;
    client.link = &link;
    client.connectTime = WallSeconds();
    BeginSession(client);
    ++table.count;
    // A new record is nobody's yet, so the players are as many as they were: a count over every record for each
    // connection would make a flood of them slow to take in.
    UpdateTickTimerIfStopped();
    return index;
}

ServerClient* GetServerClient(ClientId index) {
    return index < table.slots.size() ? table.slots[index].get() : nullptr;
}

ServerClient* GetClientOfValue(Value value) {
    if (ValueBaseKind(value.tag) != ValueTag::kClient) return nullptr;
    // Looks in the world, not in the slots, so a client that has not entered the world is not
    // found by its value.
    return static_cast<ServerClient*>(world.clients.Find(value.datum));
}

// The slots are never removed, so this is the most that were in use at once, not the present
// number.
ClientId ClientIndexLimit() {
    return static_cast<ClientId>(table.slots.size());
}

uint32_t ClientCount() {
    return table.count;
}

// `closing` is set before anything else, so a second drop from a proc or a callback returns at
// once. The local pointer keeps the record alive until the end, whatever those procs do.
void DropServerClient(ClientId index) {
    if (!GetServerClient(index) || GetServerClient(index)->closing) return;
    const std::shared_ptr<ServerClient> client = table.slots[index];
    client->closing = true;
    // Read now, because the logout below resets the login state and the session.
    const bool wasPlayer = IsPlayer(*client);
    const std::string leavingKey = client->IsLoggedIn() ? client->keyText : "";
    AnnounceDeparture(*client);
    DeliverTopicFile(index, kNoId);
    // The record loses its link before `Detach` runs, which is why others test `link` before using
    // it.
    std::exchange(client->link, nullptr)->Detach();
    ResetClientForLogout(*client);

    // Emptied only after the logout, so that a connection made meanwhile cannot get this index
    // while procs still run for the old client.
    table.slots[index].reset();
    table.freeSlots.Emptied(index);
    --table.count;
    if (wasPlayer) ReportPlayerCount();
    ReportUserDisconnect(leavingKey);
    if (table.count == 0) TidyAfterLastClient();
}

void KillClient(ClientId index) {
    // A client whose drop is under way has no link any more.
    if (ServerClient* client = GetServerClient(index); client && client->link) client->link->Kill();
    DropServerClient(index);
}

void ResetClientForReconnect(ClientId index) {
    if (!GetServerClient(index) || GetServerClient(index)->closing) return;
    const std::shared_ptr<ServerClient> client = table.slots[index];
    // Must come before the logout, which sets `lastActiveTick` to the present. At tick 500, with
    // the last activity at 380, this adds 120.
    client->idleBase += world.ticks - client->lastActiveTick;
    client->link->CancelFiles();
    ResetClientForLogout(*client);

    // The next login may name any key, so it must prove itself anew.
    client->certified = false;
    client->keyProven = false;
    client->budgetClock = 0;
}

void ReportPlayerCount() {
    if (!table.countReport.IsRunning()) table.countReport.QuickCallback([] { HostUserCount(CountPlayers()); });
}

uint32_t CountPlayers() {
    return static_cast<uint32_t>(
        std::ranges::count_if(table.slots, [](const auto& client) { return client && IsPlayer(*client); }));
}

// With several kinds set, the first in the table's order gives the name.
std::string_view ConnectionKindText(const ServerClient& client) {
    using enum ConnectionKind;
    constexpr std::pair<ConnectionKind, std::string_view> kNames[] = {
        {kTelnet, "telnet"}, {kCgi, "cgi"}, {kHttp, "http"}, {kWeb, "web"}, {kWorldLink, "world"}};
    for (const auto& [kind, name] : kNames) {
        if (client.kindBits.Has(kind)) return name;
    }
    return client.displayKey.empty() ? "" : "pravik";
}

void NoteClientCkey(const ServerClient& client) {
    if (client.Ckey() != kNoId) table.byCkey[client.Ckey()].insert(client.index);
}

// Goes by the ckey that the client has at this moment, so it must run before that changes. The
// entry goes with its last holder.
void ForgetClientCkey(const ServerClient& client) {
    const auto given = table.byCkey.find(client.Ckey());
    if (given == table.byCkey.end()) return;
    given->second.erase(client.index);
    if (given->second.empty()) table.byCkey.erase(given);
}

// The set is ordered, so the first match is the lowest index. With holders 2, 5 and 9, where 2 has
// left and 5 is not in the world yet, 2 is erased, 5 is passed over but kept, and 9 is returned.
ClientId FindClientByCkey(StringId ckey) {
    if (ckey == kNoId || ckey == FixedName::kEmpty) return kNoId;
    const auto given = table.byCkey.find(ckey);
    if (given == table.byCkey.end()) return kNoId;
    std::set<ClientId>& holders = given->second;
    for (auto holder = holders.begin(); holder != holders.end();) {
        const ServerClient* client = GetServerClient(*holder);
        if (!client || client->Ckey() != ckey) {
            holder = holders.erase(holder);
        } else if (world.clients.Find(*holder) != client) {
            ++holder;  // not in the world yet
        } else {
            return *holder;
        }
    }
    if (holders.empty()) table.byCkey.erase(given);
    return kNoId;
}

StringId KeyIdOfValue(Value value) {
    if (const Mob* mob = GetMob(IdIfType(value, ValueTag::kMob))) return mob->key;
    if (const ServerClient* client = GetClientOfValue(value)) return client->key;
    return IdIfType(value, ValueTag::kString);
}

// Tries the surest link first: the client itself, then the one that the mob names, then whoever
// plays under the same ckey. A mob without a client may thus still lead to its player.
ServerClient* FindClientOfPlayer(Value player) {
    if (ServerClient* client = GetClientOfValue(player)) return client;
    const Mob* mob = GetMob(IdIfType(player, ValueTag::kMob));
    if (mob && mob->client != kNoId) return GetServerClient(mob->client);
    const OwnedValue ckey(MakeStringValue(InternCkeyOf(KeyIdOfValue(player))));
    return GetServerClient(FindClientByCkey(IdIfType(ckey.Get(), ValueTag::kString)));
}

bool IsWithinProcess(const ServerClient& client) {
    return client.link && client.link->IsLoopback();
}

bool ComesFromThisMachine(const ServerClient& client) {
    return client.address == kLoopbackAddress || IsWithinProcess(client);
}

/// A world's link to this one speaks for that world, whichever program carries it.
bool IsHostsOwnProgram(const ServerClient& client) {
    // A world's link passes only when it is within the process.
    return (client.ofHostsUser && !client.kindBits.Has(ConnectionKind::kWorldLink)) || IsWithinProcess(client);
}

bool HoldsRightsOfKey(const ServerClient& client) {
    return client.keyProven || IsHostsOwnProgram(client);
}

bool MayActForPlayer(Value player) {
    const ServerClient* client = FindClientOfPlayer(player);
    return !client || HoldsRightsOfKey(*client);
}

bool ClientIsAdmin(const ServerClient& client) {
    // The player within the process needs neither a key nor an entry in the configuration.
    if (IsWithinProcess(client)) return true;
    if (!HoldsRightsOfKey(client)) return false;
    if (world.header.flags.Has(WorldFlag::kNoAuthenticate) || client.Ckey() == kNoId) return false;
    return FindConfig(StringText(client.Ckey()), ConfigSetEnum::kAdmin).has_value();
}

std::vector<NetworkProfileInfo> DescribeConnections() {
    std::vector<NetworkProfileInfo> connections;
    table.disconnections.AppendTo(connections);
    ForEachClient([&](const ServerClient& client) {
        // A client in the middle of its drop has no link, and its visit is in the history already
        // if it had a key.
        if (client.link) connections.push_back(DescribeConnection(client));
    });
    return connections;
}

void FreeDisconnectHistory() {
    table.disconnections.Clear();
}

// The mob stops naming the client before the reference is released, so nothing that the release
// sets off finds the old link.
void ClearMobClient(Mob& mob) {
    ValueDecRef(MakeRefValue(std::exchange(mob.client, kNoId), ValueTag::kClient));
}

OwnedValue UnlinkClientMob(ServerClient& client) {
    Mob* mob = client.GetMobRecord();
    // The mob may have passed to another client since; then it is left alone and nothing is
    // returned.
    if (!mob || mob->client != client.index) return {};
    ClearMobClient(*mob);
    return std::move(client.mob);
}

void CallMobLogout(Value mob) {
    if (mob.Is(ValueTag::kMob)) CallProcByName(mob, kServerCall, FixedName::kLogout, mob);
}

uint32_t CompletedLoginCount() {
    return table.completedLogins;
}

void CountCompletedLogin() {
    ++table.completedLogins;
}

// Afterwards a world hosted for one use waits for another completed login before it ends with its
// last client.
void ResetLoginCount() {
    table.completedLogins = 0;
}

}  // namespace orvak::server
