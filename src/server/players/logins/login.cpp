// A client that has been let in enters the world.

#include "server/players/logins/login.h"

#include <memory>

#include "net/protocol/to_client.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/mob_links.h"
#include "server/model/values/strings.h"
#include "server/players/browser/browser_macros.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/topics.h"
#include "server/players/logins/mob_binding.h"
#include "server/players/logins/world_info.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/client_settings.h"
#include "server/players/view/client_view.h"
#include "server/players/view/shown_objects.h"
#include "server/players/view/stat_panels.h"
#include "server/procs/proc_calls.h"
#include "utils/strings/key_forms.h"

namespace orvak::server {
namespace {

// The lowest `WorldVersion()` that gets `kCommands`: 311 has it, 310 still gets the empty name.
constexpr uint32_t kVerbCategorySince = 311;

/// Older worlds cannot name the panel of the verbs that have no category, which then has no name either.
StringId DefaultVerbCategory() {
    return WorldVersion() >= kVerbCategorySince ? FixedName::kCommands : FixedName::kEmpty;
}

// `SetupClientVars` calls this before it applies the client type's own initial values, so that
// those come on top of the world's settings.
void ApplyWorldClientDefaults(ServerClient& client) {
    using enum WorldFlag;
    const WorldFlags flags = world.header.flags;
    client.dir = world.settings.clientDir;
    // Most of these flags switch something off, so a world with no flags set shows the banner,
    // map, verb panel and popup menus. `kMacroMode` works the other way round.
    client.showBanner = !flags.Has(kNoBanner);
    client.showMap = !flags.Has(kNoMap);
    client.showVerbPanel = !flags.Has(kNoVerbPanel);
    client.showPopupMenus = !flags.Has(kNoPopupMenus);
    client.macroMode = flags.Has(kMacroMode);
    // Gives 2 with `kPreloadAllRsc`, otherwise 0 with `kNoPreloadRsc` and 1 without it. When both
    // flags are set the first wins, and the value is 2.
    client.preloadRsc = OwnedValue(MakeNumberValue(flags.Has(kPreloadAllRsc) ? 2 : !flags.Has(kNoPreloadRsc)));
    client.commandText = OwnedValue(MakeStringValue(world.settings.commandText));
    client.commandPrompt = OwnedValue(MakeStringValue(world.settings.commandPrompt));
    client.defaultVerbCategory = OwnedValue(MakeStringValue(DefaultVerbCategory()));
    ApplyWorldViewDefaults(client);
}

// The type's init proc is script code that may drop the client, after which the reference is no
// longer usable. The ticket is therefore asked again before each later use.
void SetupClientVars(ServerClient& client) {
    const ClientTicket ticket(client);
    client.type = world.settings.clientType;
    world.clients.Attach(client.index, client);
    ApplyWorldClientDefaults(client);
    SetAppearanceSlot(client.appearance, GetTypeAppearance(client.type));

    // Stays set while the initial values and the init proc run, and is cleared only on a client
    // that outlives them.
    client.inLogin = true;
    ApplyBuiltinVarInits(client.AsValue(), client.type);
    if (ticket.Find()) RunTypeInitProc(kNullValue, client.AsValue(), client.type);
    if (ticket.Find()) client.inLogin = false;
}

// A mob that the client already holds goes before one that merely bears its ckey. The result is
// `kNoId` when there is neither.
MobId FindOwnMob(const ServerClient& client) {
    return client.GetMobRecord() ? client.mob->datum : FindMobByCkey(client.Ckey());
}

// Both sides are compared as ckeys, and the first type in table order wins when several name the
// same key. Without a match the world's default mob type is used, which may be none.
MobTypeId MobTypeForKey(std::string_view ckey) {
    for (MobTypeId id = 0; id < world.mobTypes.size(); ++id) {
        const StringId key = world.mobTypes[id].key;
        if (key != kNoId && ToCkey(StringText(key)) == ckey) return id;
    }
    return world.settings.mob;
}

void GiveNewMob(const ServerClient& client) {
    const ClientTicket ticket(client);
    const Value type = MakeRefValue(MobTypeForKey(StringText(client.Ckey())), ValueTag::kMobType);
    // With no mob type nothing is created, and the client goes on without a mob.
    const RootedValue mob(type.IsNull() ? OwnedValue() : CreateInstance(kNullValue, type));
    if (!ticket.Find() || !mob->Is(ValueTag::kMob)) return;
    // Name and gender are set before the mob is given, because giving it calls `Login`, which
    // should find them in place.
    SetAtomName(mob.Get(), client.key);
    ChangeAtomAppearance(mob.Get(), [&](AppearanceId id) {
        return EditAppearance(id, [&](Appearance& look) { SetGender(look.flags, client.gender); });
    });
    GiveClientMob(client, mob->datum);
}

// Runs once the client's `New` has gone. It goes by the mob that the client now holds or that
// bears its key, and not by what `New` returned.
void ClientNewDone(ClientTicket ticket) {
    ServerClient* client = ticket.Find();
    if (!client) return;
    // A web request has no session to go on with, so it ends here, before any mob is looked for.
    if (client->loginState == LoginState::kCgiRequest) return DropServerClient(client->index);
    const MobId mob = FindOwnMob(*client);
    if (mob == kNoId) return SendGoodbye(client->index, GoodbyeReason::kClosed);

    // Catches a mob that bears the client's key but was not bound during `New`, as when the
    // built-in `ClientNewDefault` was never reached. Binding it calls `Login`, so the client may
    // be gone afterwards.
    if (GetMob(mob)->client == kNoId) {
        GiveClientMob(*client, mob);
        if (!ticket.Find()) return;
        SendAtomAppearance(*client, client->mob.Get());
    }
    // A stat object chosen during `New` or `Login` is kept; the mob is only the fallback.
    if (client->stats.object->IsNull()) SetClientStatObject(*client, client->mob.Get());
    RecentreLazyEye(*client);
    if (client->dir != kNorth) SendToClient(*client, to_client::ClientDir{client->dir});
}

void CallClientNew(ServerClient& client) {
    SendToClient(client, BuildWorldInfo());
    ValueArray arguments;
    // The call holds the topic, and the client no longer does, since a posted one may be large.
    const OwnedValue topic = std::exchange(client.connectTopic, {});
    if (!topic->IsNull()) arguments.Push(topic.Get());
    // The client can only `lock()` this round, while the callback below owns it. An owning pointer
    // in the client would keep the round from ending with its last proc.
    const auto round = std::make_shared<WorldLoginRound>(client);
    client.worldLogin = round;
    // `usr` is the mob found for the client before `New` runs, so a player whose key has no mob
    // yet starts without one.
    CallProcByName({.usr = MakeRefValue(FindOwnMob(client), ValueTag::kMob),
                    .flags = kServerCall,
                    .callback = [ticket = ClientTicket(client), round](Value) { ClientNewDone(ticket); }},
                   FixedName::kNew, client.AsValue(), arguments);
}

}  // namespace

// Does nothing for a client that has gone or is already in the world. Web requests and terminals
// go straight on to their session at the end, while others wait for a later `StartClientSession`.
void CompleteLogin(ClientId index) {
    ServerClient* client = GetServerClient(index);
    if (!client || client->IsInWorld()) return;
    const ClientTicket ticket(*client);
    ReportPlayerCount();
    if (client->kindBits.Has(ConnectionKind::kWeb)) SendToClient(*client, to_client::KeyConfirmed{client->displayKey});
    CountCompletedLogin();
    SetupClientVars(*client);
    if (!ticket.Find()) return;

    SendClientSettings(*client);
    SendSkinInfo(*client);
    // `ClientNewDone` tells a web request by this state, so it must be set before the session
    // starts.
    client->loginState = client->kindBits.Has(ConnectionKind::kCgi) ? LoginState::kCgiRequest : LoginState::kLoggedIn;
    if (client->link) client->link->LoggedIn();
    SendResourceList(*client);
    // A web request is counted by the hub's listing, though it lasts only as long as its answer.
    if (client->kindBits.Has(ConnectionKind::kCgi)) ScheduleHubListing();
    // The others say when they have what they need of that list.
    if (client->kindBits.Has({ConnectionKind::kCgi, ConnectionKind::kTelnet})) StartClientSession(index);
}

// Runs when the last callback lets go of the round. The client may have left before that, so it is
// looked up by its ticket.
WorldLoginRound::~WorldLoginRound() {
    if (ServerClient* client = ticket.Find(); client && client->link) client->link->SettledIn();
}

// The callback does nothing when called; what counts is the round it captures, which lives until
// the callback is destroyed. `BindClientMob` passes one to each `Login`.
ProcCallback JoinWorldLogin(const ServerClient& client) {
    std::shared_ptr<WorldLoginRound> round = client.worldLogin.lock();
    if (!round) return nullptr;
    return [round = std::move(round)](Value) {};
}

void StartClientSession(ClientId index) {
    ServerClient* client = GetServerClient(index);
    // The flag is set only after the first two tests pass, so a call that comes too early does not
    // use up the one start.
    if (!client || !client->IsInWorld() || std::exchange(client->sessionStarted, true)) return;
    // Somebody has come in from elsewhere, so the world can be reached, whatever the hub has found.
    if (!ComesFromThisMachine(*client) && !(hosting.reachable && hosting.reachabilityKnown)) {
        hosting.reachable = hosting.reachabilityKnown = true;
        ScheduleHubListing();
    }

    SendTickLag(*client);
    SendIconSize(*client);
    SendClientPointer(*client);
    // The client is looked up again by index, as it may have gone during the sends above.
    if (!(client = GetServerClient(index))) return;
    SendMapGeometry(*client);
    if (client->kindBits.Has(ConnectionKind::kWeb)) {
        // A browser read the scripts and the skin when it connected, and has its keys bound on the server.
        SendWebMacros(*client);
    } else {
        SendClientScripts(*client);
        if (client->IsNative()) SendSkinFile(*client);
    }
    // Comes last, so that everything above has been sent before script code runs.
    CallClientNew(*client);
}

// Without a mob for the client a new one is made, and a mob that has no player is given to it. A
// mob that already has a player is left as it is.
OwnedValue ClientNewDefault(ClientId index, StringId topic, ProcCallback& callback) {
    ServerClient* client = GetServerClient(index);
    if (!client) return {};
    const ClientTicket ticket(*client);
    client->updateFlags.Set(ClientUpdate::kAppearance);
    if (const MobId keyed = FindOwnMob(*client); keyed == kNoId) {
        GiveNewMob(*client);
    } else if (GetMob(keyed)->client == kNoId) {
        GiveClientMob(*client, keyed);
    }
    if (!ticket.Find()) return {};

    client->newDone = true;
    SendAtomAppearance(*client, client->mob.Get());
    // A client with a `cgiObject` gets its `Topic` call even when there is no topic. The callback
    // moves into that call, which leaves the caller's null.
    if (topic != kNoId || ValueIsTrue(client->cgiObject.Get())) {
        CallClientTopic(*client, StringText(topic), std::exchange(callback, nullptr));
    }
    // `Topic` may have dropped the client too, and then nothing is returned.
    return ticket.Find() ? client->mob : OwnedValue();
}

}  // namespace orvak::server
