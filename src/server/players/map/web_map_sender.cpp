/*
 * Runs one browser's map pass and writes its screen object and animation messages, with the id and
 * run-length helpers they share. SendWebMapUpdate goes from cells to view to pending animations to
 * verbs, each stage building on what the last one sent. The screen pass feeds it: it queues
 * animations in client.map and sets refreshesVerbs in the browser state. A send may drop the
 * client, so the code keeps the ClientId and looks the client up again instead of trusting an
 * earlier reference.
 */
#include "server/players/map/web_map_sender.h"

#include <algorithm>
#include <cstring>

#include "server/players/browser/web_definitions.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/map/animation_sending.h"
#include "server/players/map/web_map_parts.h"
#include "server/players/output/client_sending.h"
#include "server/players/view/client_view.h"

namespace orvak::server {
namespace web_map {

// No appearance goes out as 0xFFFF, which is above 32767 and so takes two shorts: 0xFFFF, then 1.
void PutCompactId(NetMsg& message, uint32_t id) {
    message.PutCompactLong(id == kNoId ? kNoCompactId : id);
}

// Dereferences without a check, so callers must already know that the client has browser state.
WebClientState& StateOf(ServerClient& client) {
    return *WebStateOf(client);
}

// With kNoId nothing is sent and only the lookup remains. The second lookup is needed because
// sending may have removed the client, so callers go on with the returned pointer.
ServerClient* DefineAppearance(ClientId index, AppearanceId appearance) {
    ServerClient* client = GetServerClient(index);
    if (client && appearance != kNoId && !SendWebAppearance(*client, appearance)) return nullptr;
    return GetServerClient(index);
}

}  // namespace web_map

namespace {

using namespace web_map;
using enum WebObjChange;

constexpr uint32_t kRunMarker = 0xFFFFFFFF;

}  // namespace

// Three ids of 7 write 7, then the marker with byte 0, then turn that byte into 1, which is the
// run's length less 2.
void RunLengthList::Add(NetMsg& message, uint32_t id) {
    // At 256 equal ids repeats is 255 and the byte 254; the next equal id is written afresh and
    // starts a new run.
    if (id == last && repeats != kLongestRun) {
        if (repeats == 0) {
            message.PutCompactLong(kRunMarker);
            message.PutByte(0);
        } else {
            // Overwrites the last byte of the body, so nothing else may be written to the message
            // while a run is open.
            message.MutableBody().back() = static_cast<uint8_t>(repeats);
        }
        ++repeats;
        return;
    }
    Finish(message);
    message.PutCompactLong(id);
    last = id;
    repeats = 0;
}

// Must follow the last Add. Only a run of exactly two needs work: its marker and zero byte are cut
// off and the id is written a second time.
void RunLengthList::Finish(NetMsg& message) {
    if (repeats != 1) return;
    message.Resize(message.Length() - kMarkerBytes);
    message.PutCompactLong(last);
    repeats = 0;
}

void SendWebMapUpdate(ServerClient& client) {
    if (!WebStateOf(client)) return;
    const ClientId index = client.index;
    // A map of another size holds none of the cells sent before.
    const MapExtent& extent = world.map.extent;
    const std::array<uint16_t, 3> mapSize{static_cast<uint16_t>(extent.MaxX()), static_cast<uint16_t>(extent.MaxY()),
                                          static_cast<uint16_t>(extent.MaxZ())};
    // The exchange stores the new size at once, so one change of size raises the flag on one pass
    // only.
    if (std::exchange(client.map.sentMapSize, mapSize) != mapSize) client.map.mustResendWindow = true;
    PrepareClientView(client);
    client.view.seen.Compact();
    ServerClient* found = &client;
    bool moved = false;
    // Without a centre on the map the cell messages are skipped and moved stays false; the view
    // still goes out.
    if (const std::optional<TurfPoint> centre = GetViewCentre(client)) {
        ClientViewScan(client, *centre);
        if (IsNearSentCentre(client, *centre)) {
            if (!client.map.changedTurfs.empty() && !SendWebCells(index)) return;
        } else {
            if (client.updateFlags.Has(ClientUpdate::kViewBox)) SendWebMapGeometry(client);
            if (!(found = GetServerClient(index))) return;
            const BoxResult box = SendWebViewRect(*found, *centre);
            if (box == BoxResult::kGone) return;
            moved = box == BoxResult::kMoved;
        }
        if (!(found = GetServerClient(index))) return;
    }
    if (!SendWebView(*found, moved)) return;

    found = GetServerClient(index);
    // Comes after the view because an animation names an atom that the browser must already have
    // been shown.
    if (!SendPendingAnimations(*found)) return;
    found = GetServerClient(index);
    found->view.seen.Compact();
    RefreshWebVerbs(*found);
}

void SendWebScreenObjects(ServerClient& client) {
    WebClientState* state = WebStateOf(client);
    if (!state) return;
    client.updateFlags.Clear(ClientUpdate::kScreen);
    // The appearance mark survives the reset, so a change that an earlier pass did not get to
    // write is still sent. Records that the loop below does not mark as refreshed have left the
    // screen.
    SetWebScreenObjChanges(state->screens, {}, WebObjChanges::FromBits(0xFFFF).Without(kAppearance));
    for (const ValueBag::Item& item : client.screen.Items()) {
        const WebObjChanges changes = UpdateWebScreenObj(state->screens, item.key);
        const Movable* movable = GetMovable(item.key);
        if (changes.Has(kIdentity) && movable && movable->animation) AddPendingAnimation(client.map, item.key);
    }

    const ClientId index = client.index;
    NetMsg message(MessageType::kScreenObjects);
    message.PutShort(0);
    uint16_t count = 0;
    // Stops at 65535 entries, the most that the count can hold; records beyond keep their marks.
    for (size_t place = 0; place < state->screens.Size() && count < UINT16_MAX;) {
        WebScreenObj& record = state->screens[place];
        if (!record.changes.Has(kRefreshed)) {
            message.PutByte(ToUnderlying(EntryKind::kLeft));
            message.PutLong(PackedWebRef(record.key));
            // RemoveAt gives the place to go on from, so it is not advanced here.
            place = state->screens.RemoveAt(place);
            state->refreshesVerbs = true;
            ++count;
            continue;
        }
        if (!record.changes.Has({kAppearance, kVerbs})) {
            ++place;
            continue;
        }
        // Here the kind is one byte: a new object with its appearance is 1 + 8 = 9, a changed one
        // 2 + 8 = 10.
        uint16_t kind = ToUnderlying(record.changes.Has(kIdentity) ? EntryKind::kNew : EntryKind::kChanged);
        const AppearanceId appearance = IdIfType(record.appearance.Get(), ValueTag::kAppearance);
        if (record.changes.Has(kAppearance)) kind |= ToUnderlying(EntryKind::kAppearance);
        if (record.changes.Has(kVerbs)) state->refreshesVerbs = true;
        record.changes.Clear(kAppearance);
        if (kind & ToUnderlying(EntryKind::kAppearance)) {
            // The definition goes out while this message is still being built, so it reaches the
            // browser first. If the client goes away, the unfinished message is dropped.
            ServerClient* present = DefineAppearance(index, appearance);
            if (!present) return;
            state = WebStateOf(*present);
        }
        message.PutByte(static_cast<uint8_t>(kind));
        message.PutLong(PackedWebRef(record.key));
        if (kind & ToUnderlying(EntryKind::kAppearance)) PutCompactId(message, appearance);
        ++place;
        ++count;
    }
    if (count == 0) return;
    // Fills in the count over the zero written at the start of the body.
    std::memcpy(message.MutableBody().data(), &count, sizeof count);
    SendToClient(*GetServerClient(index), message.View());
}

void SendWebAnimation(ServerClient& client, Value atom, const AnimationStep* first, bool replaces) {
    const ClientId index = client.index;
    // Defines both appearances of every step before building the message, which names them by id
    // alone.
    for (const AnimationStep* step = first; step; step = step->next.get()) {
        for (const AppearanceId appearance : {step->startAppearance, step->endAppearance}) {
            if (!DefineAppearance(index, appearance)) return;
        }
    }
    const float now = world.time;
    NetMsg message(MessageType::kAnimationSteps);
    message.PutLong(PackedWebRef(atom));
    // The difference loses its fraction and may be negative: a start of 100 at time 103 gives -3,
    // sent as 0xFFFFFFFD. Without steps the start, the loops and the count are all 0.
    message.PutLong(first ? static_cast<uint32_t>(static_cast<int32_t>(first->startTime - now)) : 0);
    message.PutByte(replaces ? 1 : 0);
    message.PutShort(first ? static_cast<uint16_t>(first->loop) : 0);
    const size_t countAt = message.Length();
    message.PutShort(0);
    uint16_t count = 0;
    for (const AnimationStep* step = first; step && count < UINT16_MAX; step = step->next.get(), ++count) {
        PutCompactId(message, step->startAppearance);
        PutCompactId(message, step->endAppearance);
        PutFloatBits(message, step->duration);
        message.PutLong(static_cast<uint32_t>(step->loop));
        message.PutByte(step->easing);
        const auto flags = static_cast<uint8_t>(step->flags.Bits() & 0xFF);
        message.PutByte(flags);
        // The reader learns from the flags byte just written whether this start time follows, so
        // the flags must come first.
        if (step->flags.Has(AnimationFlag::kParallel)) {
            message.PutLong(static_cast<uint32_t>(static_cast<int32_t>(step->startTime - now)));
        }
    }
    std::memcpy(message.MutableBody().data() + countAt, &count, sizeof count);
    if (ServerClient* present = GetServerClient(index)) SendToClient(*present, message.View());
}

}  // namespace orvak::server
