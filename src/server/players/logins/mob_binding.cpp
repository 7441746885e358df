/*
 * Ties mobs to clients and keeps both sides in step: the mob's record names its client and bears
 * its key, while the client holds the mob. `BindClientMob` does the work, and giving a mob or
 * changing a key leads to it with the client's current key. Evicting a player, `Logout` and
 * `Login` can all change what exists, so mobs are held in rooted values and their records looked
 * up afresh instead of being kept as pointers.
 */
#include "server/players/logins/mob_binding.h"

#include "net/protocol/to_client.h"
#include "server/model/objects/mob_links.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "server/players/logins/login.h"
#include "server/players/output/client_sending.h"
#include "server/players/view/client_view.h"
#include "server/players/view/stat_panels.h"
#include "server/procs/proc_calls.h"

namespace orvak::server {
namespace {

Mob* MobOf(const RootedValue& mob) {
    return GetMob(IdIfType(mob.Get(), ValueTag::kMob));
}

// `NoteMobCkey` needs the old ckey as well as the new one, so it must run before `mob.ckey` is
// overwritten.
void SetMobKeys(Mob& mob, StringId key, StringId ckey) {
    AssignStringId(mob.key, key);
    NoteMobCkey(mob.Id(), mob.ckey, ckey);
    AssignStringId(mob.ckey, ckey);
}

/// The caller holds the former mob, so nothing is deleted here.
void SetClientMob(ServerClient& client, Value mob) {
    const Value former = client.mob.Get();
    // The stat object and the eye follow the client only if they were on the former mob; anything
    // else chosen stays. Both tests need the old value, so they come before `client.mob` changes.
    if (client.stats.object.Get() == former) SetClientStatObject(client, mob);
    if (client.view.eye.Get() == former) SetClientEye(client, mob);
    client.mob = OwnedValue(mob);
    RecentreLazyEye(client);
    client.newDone = true;
    SendToClient(client, to_client::PlayerMob{IdIfType(mob, ValueTag::kMob)});
}

/// The mob hears of the loss before it has a new player, whom its built-in `Logout` would send away too.
void EvictPlayer(const RootedValue& mob) {
    SendGoodbye(MobOf(mob)->client, GoodbyeReason::kClosed);
    const Mob* record = MobOf(mob);
    if (ServerClient* leaving = record ? GetServerClient(record->client) : nullptr; leaving && leaving->closing) {
        UnlinkClientMob(*leaving);
        CallMobLogout(mob.Get());
    }
}

}  // namespace

// The key strings are held throughout, since clearing the former mob's keys may release the
// references they came from.
void BindClientMob(MobId mobId, ClientId index, StringId key, StringId ckey) {
    const OwnedValue heldKey(MakeStringValue(key));
    const OwnedValue heldCkey(MakeStringValue(ckey));
    const RootedValue mob(GetMob(mobId) ? Value{ValueTag::kMob, mobId} : kNullValue);
    if (MobOf(mob) && MobOf(mob)->client != kNoId) {
        // Binding a mob to the client it already has changes nothing and calls no second `Login`.
        if (MobOf(mob)->client == index) return;
        EvictPlayer(mob);
        // Gives up if the eviction cost the mob its existence or left it with a player.
        if (!MobOf(mob) || MobOf(mob)->client != kNoId) return;
    }

    ServerClient* client = GetClientOfValue({ValueTag::kClient, index});
    const bool hasMob = client && client->GetMobRecord();
    const MobId formerId = hasMob ? client->mob->datum : FindMobByCkey(ckey);
    // When the former mob is the new one it counts as none, so it neither loses its keys nor gets
    // a `Logout`.
    const RootedValue former(MakeRefValue(formerId == mobId ? kNoId : formerId, ValueTag::kMob));
    if (Mob* record = MobOf(former)) {
        ClearMobClient(*record);
        SetMobKeys(*record, kNoId, kNoId);
    }
    if (Mob* record = MobOf(mob)) SetMobKeys(*record, key, ckey);
    if (!client) return;

    if (Mob* record = MobOf(mob)) {
        record->client = index;
        // The mob's link to its client counts as a reference to the client.
        ValueIncRef(client->AsValue());
    }
    SetClientMob(*client, mob.Get());
    // The former mob's `Logout` runs once the new binding is complete, and may delete the new mob,
    // hence the test before `Login`.
    CallMobLogout(former.Get());
    if (MobOf(mob)) {
        CallProcByName({.usr = mob.Get(), .flags = kServerCall, .callback = JoinWorldLogin(*client)}, FixedName::kLogin,
                       mob.Get());
    }
}

void GiveClientMob(const ServerClient& client, MobId mob) {
    BindClientMob(mob, client.index, client.key, client.Ckey());
}

// The old ckey is forgotten before the key changes and the new one noted after. If a mob already
// bears the new key the client moves to it; otherwise its present mob takes the key.
void ChangeClientKey(ServerClient& client, StringId key) {
    ForgetClientCkey(client);
    AssignStringId(client.key, key);
    client.keyText = StringText(key);
    client.ckey = OwnedValue(MakeStringValue(InternCkeyOf(key)));
    NoteClientCkey(client);
    if (const MobId keyed = FindMobByCkey(client.Ckey()); keyed != kNoId) return GiveClientMob(client, keyed);
    if (Mob* mob = client.GetMobRecord()) SetMobKeys(*mob, key, client.Ckey());
}

}  // namespace orvak::server
