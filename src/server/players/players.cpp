/*
 * Links the world's model to its connected clients. While players are served, world.viewers points
 * to the one PlayerViewers object, and the model reports changes through it; some are sent at
 * once, others are noted on the client as update flags or records. The erasure of values takes two
 * steps that share state on the client: VisitValues notes which held objects vanished, and
 * AfterErasure then puts replacements in their place. The functions at the end start and stop this
 * service, send the maps on each tick and carry clients over a reboot.
 */
#include "server/players/players.h"

#include "net/protocol/to_client.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/hosting/hub_calls.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/browser/web_commands.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/logins/access_check.h"
#include "server/players/logins/login.h"
#include "server/players/logins/mob_binding.h"
#include "server/players/logins/world_info.h"
#include "server/players/map/animation_sending.h"
#include "server/players/map/map_sending.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/client_settings.h"
#include "server/players/view/client_view.h"
#include "server/players/view/shown_objects.h"
#include "server/players/view/stat_panels.h"
#include "server/procs/upward_calls.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

void ForEachPlayer(auto visit) {
    ForEachClient([&](ServerClient& client) {
        if (client.IsLoggedIn()) visit(client);
    });
}

void Mark(ClientId index, ClientUpdates updates) {
    if (ServerClient* client = GetServerClient(index)) client->updateFlags.Set(updates);
}

void VisitClientValues(ServerClient& client, ValueVisitor& visitor) {
    // The visitor may clear the slots it is shown. Comparing before and after tells an eye that
    // was erased from one that was null all along, and the |= below keeps an earlier note until
    // AfterErasure takes it.
    const bool hadEye = ValueIsTrue(client.view.eye.Get());
    const bool hadStatObject = ValueIsTrue(client.stats.object.Get());
    VisitSessionValues(client, [&](OwnedValue& held) { visitor(held.Slot()); });
    client.view.wasEyeErased |= hadEye && ValueIsFalse(client.view.eye.Get());
    client.stats.wasObjectErased |= hadStatObject && ValueIsFalse(client.stats.object.Get());

    const uint32_t screenSize = client.screen.Size();
    client.screen.VisitAll(visitor);
    client.images.VisitAll(visitor);
    if (client.webState) VisitWebStateValues(*client.webState, visitor);
    // A changed count means that the visit dropped screen objects, so the client's screen and view
    // box are out of date.
    if (client.screen.Size() != screenSize) client.updateFlags.Set({ClientUpdate::kScreen, ClientUpdate::kViewBox});
}

// Most notices concern logged-in clients only. Removing an image and visiting values go over all
// clients, since one that has not logged in may hold values too.
class PlayerViewers final : public Viewers {
    void RefreshViews() override { ForEachPlayer(ForgetClientView); }
    void AnnounceMapSize() override { ForEachPlayer(SendMapGeometry); }
    void TickLengthChanged() override { ForEachPlayer(SendTickLag); }
    void WorldStatusChanged(bool tellPlayers) override {
        // The hub listing is scheduled even when the players are not to be told.
        ScheduleHubListing();
        if (tellPlayers) BroadcastWorldInfoChange();
    }
    void RefreshCommandPanels() override { ForEachPlayer(SendClientSettings); }

    void ScreenObjectChanged(Value object) override {
        ForEachPlayer([&](ServerClient& client) {
            if (client.screen.Contains(object)) Mark(client.index, {ClientUpdate::kScreen, ClientUpdate::kViewBox});
        });
    }

    void MarkClientsHoldingImage(ImageId image) override {
        const Value value{ValueTag::kImage, image};
        ForEachPlayer([&](ServerClient& client) {
            if (!client.images.Contains(value)) return;
            Mark(client.index, ClientUpdate::kImages);
            SendImageChange(client, value);
        });
    }

    void RemoveImageFromClients(ImageId image) override {
        ForEachClient([&](ServerClient& client) {
            if (!client.images.Remove({ValueTag::kImage, image})) return;
            // Reached only if the client held the image; the id is queued because the image is no
            // longer in its set.
            client.map.removedImages.push_back(image);
            Mark(client.index, ClientUpdate::kImages);
        });
    }

    void UpdateClientsSeeingLoc(TurfId turf) override { NoteTurfChangedForClients(turf); }

    void AreaChanged(AreaId area) override {
        ForEachPlayer([&](ServerClient& client) {
            if (AreaRecord* record = client.map.areas.Find(area)) {
                // Two marks work together: this one says which area changed, the next that the
                // client has some area to resend.
                record->isChanged = true;
                client.map.mustResendAreas = true;
            }
        });
    }

    void AnimationChanged(Value target, AnimationStep* extendedGroup, bool appended) override {
        NoteAnimationChanged(target, extendedGroup, appended);
    }

    void ClientAppearanceChanged(ClientId index) override {
        Mark(index, ClientUpdate::kAppearance);
        ServerClient* client = GetServerClient(index);
        // The flag above is set for any client found, but the pointer goes only to one that has
        // logged in.
        if (client && client->IsLoggedIn()) SendClientPointer(*client);
    }

    void ClientOffsetsChanged(ClientId index) override {
        Mark(index, {ClientUpdate::kAppearance, ClientUpdate::kOffsets, ClientUpdate::kViewBox});
    }

    void SendGroupList(MobId id) override {
        const Mob* mob = GetMob(id);
        if (ServerClient* client = mob ? GetServerClient(mob->client) : nullptr) {
            SendToClient(*client, to_client::GroupList{mob->group});
        }
    }

    bool BindClientMob(MobId mob, StringId key, StringId ckey) override {
        // The qualifier is needed: this method hides the free function of the same name.
        server::BindClientMob(mob, FindClientByCkey(ckey), key, ckey);
        return true;
    }

    void DismissClientOfDeletedMob(ClientId index) override { SendGoodbye(index, GoodbyeReason::kDied); }
    void DismissClient(ClientId index) override { SendGoodbye(index, GoodbyeReason::kClosed); }

    void VisitValues(ValueVisitor& visitor) override {
        ForEachClient([&](ServerClient& client) { VisitClientValues(client, visitor); });
        VisitWebCommandValues(visitor);
    }

    void AfterErasure() override {
        ForEachClient(DropMessagesOfDeletedObjects);
        ForEachPlayer([](ServerClient& client) {
            // The exchange clears the note, so each loss is handled once. The eye comes before the
            // virtual eye, which falls back on whatever the eye is by then; a lost stat object is
            // replaced by the client's mob.
            if (std::exchange(client.view.wasEyeErased, false)) SetClientEye(client, kNullValue);
            if (ValueIsFalse(client.view.virtualEye.Get())) client.view.virtualEye = client.view.eye;
            if (std::exchange(client.stats.wasObjectErased, false)) SetClientStatObject(client, client.mob.Get());
        });
    }
} playerViewers;

}  // namespace

void StartServingPlayers() {
    world.viewers = &playerViewers;
    ResetLoginCount();
}

void StopServingPlayers() {
    // The workers stop first, so that none is running while the clients are dropped.
    StopMapWorkers();
    DropAllClients();
    FreeDisconnectHistory();
    ResetAccessChecks();
    // Only this object is taken out; viewers that something else has installed stay in place.
    if (world.viewers == &playerViewers) world.viewers = &world.nobody;
}

void TickClients() {
    SendMaps();
}

void PrepareClientsForReboot() {
    AwaitHostAfterReboot();
    // Two passes: every Reconnect message is handed over before the first client is reset. A
    // client still in the kConnected state gets no message but is reset all the same.
    ForEachClient([](ServerClient& client) {
        if (client.loginState != LoginState::kConnected) SendToClient(client, to_client::Reconnect{});
    });
    ForEachClient([](const ServerClient& client) { ResetClientForReconnect(client.index); });
}

void ReconnectClientsAfterReboot() {
    ForEachClient([](ServerClient& client) {
        // Activity is counted from the current tick, as a tick noted before the reboot would not
        // fit the new count.
        client.lastActiveTick = world.ticks;
        if (client.link) client.link->ReplayConnected();
    });
}

void SetClientHubData(std::string_view key, std::string_view data) {
    ForEachClient([&](ServerClient& client) {
        // A matching key is not enough: the client must also hold the rights of its key. Each
        // client that passes gets the data.
        if (HoldsRightsOfKey(client) && StrCmpKey(client.keyText, key) == 0) client.medalsText = data;
    });
}

}  // namespace orvak::server
