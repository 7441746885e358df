/*
 * Compares `client.screen` with `client.map.screen`, the list as the client has been told it, and
 * sends the difference as edits: removals, then touches, then additions. The edits are packed into
 * messages up to a size limit, and the told list is altered as they are taken, so that when the
 * link fills up the rest can be worked out again at a later update. Visual contents that changed
 * follow in a message of their own. A send may end the client, so its ticket is asked before the
 * client is used again.
 */
#include "server/players/view/screen_objects.h"

#include <algorithm>

#include "net/protocol/image_messages.h"
#include "net/protocol/panel_messages.h"
#include "server/model/map/vis_contents.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/map_output.h"

namespace orvak::server {
namespace {

using to_client::ScreenEdit;
using to_client::ScreenObjects;

// 0 stands for no visual contents. A holder whose stamp is 0 counts as 1, else it could not be
// told from an object without contents.
uint16_t VisStampOf(Value object) {
    const VisualSlot* slot = GetVisualSlot(object);
    return slot && !slot->visContents.empty() ? std::max<uint16_t>(slot->changeStamp, 1) : 0;
}

AppearanceId AppearanceOf(Value object) {
    const Movable* movable = GetMovable(object);
    return movable ? movable->appearance : kNoId;
}

/// The bytes that an edit takes in a message.
size_t EditSize(const ScreenEdit& edit) {
    return EncodeMessage(ScreenObjects{{edit}}, WorldWireFormat()).body.size();
}

// A holder whose contents have become empty still gets an entry, with nothing in it, which is how
// the client hears that the last item has gone.
to_client::VisualContentsEntry VisualEntry(Value object) {
    to_client::VisualContentsEntry entry{
        .holder = object.Is(ValueTag::kMob) ? to_client::VisualHolder::kMob : to_client::VisualHolder::kObj,
        .id = object.datum};
    if (const VisualSlot* slot = GetVisualSlot(object)) {
        for (const Value item : slot->visContents) entry.contents.push_back({item.tag, item.datum});
    }
    return entry;
}

}  // namespace

void SendScreenObjects(ServerClient& client) {
    std::vector<ClientMapState::ScreenEntry>& sent = client.map.screen;
    std::vector<Value> wanted;
    for (const ValueBag::Item& item : client.screen.Items()) {
        // Objects that no longer exist are left out, so their entries in the client's list go as
        // if they had been taken off the screen.
        if (IsMovableTag(item.key.tag) && GetMovable(item.key)) wanted.push_back(item.key);
    }
    const auto sentEntry = [&](Value object) {
        return std::ranges::find(sent, object, [](const auto& entry) { return entry.object.Get(); });
    };

    // Each object of the screen is looked for in the client's list from past the last one found, so that the client's
    // list keeps the screen's order: an entry passed over goes, and an object not found further on is added at the end.
    std::vector<bool> kept(sent.size(), false);
    std::vector<Value> added;
    std::vector<Value> touched;
    // With A, B, C sent and B, C, A wanted, B is found at 1 and C at 2, and A is not found from 3
    // on: A is removed at the front and added again at the end.
    size_t cursor = 0;
    for (const Value object : wanted) {
        const auto found = std::find_if(sent.begin() + static_cast<ptrdiff_t>(cursor), sent.end(),
                                        [&](const auto& entry) { return entry.object.Get() == object; });
        if (found == sent.end()) {
            added.push_back(object);
            continue;
        }
        cursor = static_cast<size_t>(found - sent.begin());
        kept[cursor++] = true;
        if (found->appearance != AppearanceOf(object) || found->visStamp != VisStampOf(object)) {
            touched.push_back(object);
        }
    }

    // What the client must drop, then what it must see afresh or add.
    std::vector<ScreenEdit> edits;
    std::vector<size_t> dropped;
    // Counts the entries kept so far, which is where a removed entry stands once the removals
    // before it are done. When B and C go from A, B, C, D, both edits name position 1.
    uint32_t position = 0;
    for (size_t index = 0; index < sent.size(); ++index) {
        if (!kept[index]) {
            edits.push_back({.op = ScreenEdit::kRemove, .position = position});
            dropped.push_back(index);
        } else {
            ++position;
        }
    }
    if (edits.empty() && added.empty() && touched.empty()) return;

    to_client::VisualContents visuals;
    const ClientTicket ticket(client);
    ScreenObjects message;
    size_t size = 0;
    // Once a full message has gone and the link still holds it, the edits left wait for the next update; the client's
    // list stays as the edits sent have made it.
    bool isHeldBack = false;
    // False means that the edit was not taken. The limit is checked when the message already holds
    // something, so a single edit larger than the limit still goes, alone.
    const auto put = [&](ScreenEdit edit) {
        const size_t more = EditSize(edit);
        if (size > 0 && size + more > ScreenObjects::kFullBody) {
            SendToClient(client, std::move(message));
            message.edits.clear();
            size = 0;
            if (!ticket.Find() || IsLinkBusy(client)) {
                isHeldBack = true;
                return false;
            }
        }
        message.edits.push_back(std::move(edit));
        size += more;
        return true;
    };

    size_t removed = 0;
    while (removed < edits.size() && put(std::move(edits[removed]))) ++removed;
    if (!ticket.Find()) return;
    // Backwards, because `dropped` holds indexes from before the first erasure. Removals that were
    // not taken stay in the list and are found again at the next update.
    for (size_t index = removed; index-- > 0;) sent.erase(sent.begin() + static_cast<ptrdiff_t>(dropped[index]));
    for (size_t index = 0; index < touched.size() && !isHeldBack; ++index) {
        const Value object = touched[index];
        if (!put({.op = ScreenEdit::kTouch, .object = ShowMapValue(client, object)})) break;
        // Looked up by object, as the removals have shifted the entries. The stamps are noted
        // after the edit is taken, so that a touch held back still shows as a difference later.
        ClientMapState::ScreenEntry& entry = *sentEntry(object);
        if (entry.visStamp != VisStampOf(object)) visuals.entries.push_back(VisualEntry(object));
        entry.appearance = AppearanceOf(object);
        entry.visStamp = VisStampOf(object);
    }
    for (size_t index = 0; index < added.size() && !isHeldBack; ++index) {
        const Value object = added[index];
        if (!put({.op = ScreenEdit::kAdd, .object = ShowMapValue(client, object)})) break;
        const Movable* movable = GetMovable(object);
        ObjectTree& tree = movable->IsMob() ? client.map.mobs : client.map.objs;
        if (!tree.Find(object.datum)) client.map.pending.push_back({object.tag, object.datum});
        if (VisStampOf(object) != 0) visuals.entries.push_back(VisualEntry(object));
        sent.push_back({OwnedValue(object), AppearanceOf(object), VisStampOf(object)});
    }
    if (!ticket.Find()) return;
    if (!message.edits.empty()) SendToClient(client, std::move(message));
    if (!ticket.Find()) return;
    if (!visuals.entries.empty() && client.clientVersion >= to_client::kLevelsSince) SendToClient(client, visuals);
    if (isHeldBack) {
        if (ServerClient* found = ticket.Find()) found->updateFlags.Set(ClientUpdate::kScreen);
    }
}

}  // namespace orvak::server
