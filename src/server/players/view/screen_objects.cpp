#include "server/players/view/screen_objects.h"

#include <algorithm>

#include "net/protocol/image_messages.h"
#include "net/protocol/panel_messages.h"
#include "server/model/objects/vis_contents.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/map_output.h"

namespace orvak::server {
namespace {

using to_client::ScreenEdit;
using to_client::ScreenObjects;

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
        if (IsMovableTag(item.key.tag) && GetMovable(item.key)) wanted.push_back(item.key);
    }

    // What the client must drop, then what it must add or see afresh, in the order of the screen.
    std::vector<ScreenEdit> edits;
    std::vector<size_t> dropped;
    uint32_t position = 0;
    for (size_t index = 0; index < sent.size(); ++index) {
        if (std::ranges::find(wanted, sent[index].object.Get()) == wanted.end()) {
            edits.push_back({.op = ScreenEdit::kRemove, .position = position});
            dropped.push_back(index);
        } else {
            ++position;
        }
    }
    std::vector<Value> added;
    std::vector<size_t> touched;
    for (const Value object : wanted) {
        const auto found = std::ranges::find(sent, object, [](const auto& entry) { return entry.object.Get(); });
        if (found == sent.end()) {
            added.push_back(object);
        } else if (found->appearance != AppearanceOf(object) || found->visStamp != VisStampOf(object)) {
            touched.push_back(static_cast<size_t>(found - sent.begin()));
        }
    }
    if (edits.empty() && added.empty() && touched.empty()) return;

    to_client::VisualContents visuals;
    const ClientTicket ticket(client);
    const auto send = [&](ScreenObjects& message) {
        if (!message.edits.empty()) SendToClient(client, std::move(message));
        message.edits.clear();
    };
    ScreenObjects message;
    size_t size = 0;
    const auto put = [&](ScreenEdit edit) {
        const size_t more = EditSize(edit);
        if (size > 0 && size + more > ScreenObjects::kFullBody) {
            send(message);
            size = 0;
        }
        message.edits.push_back(std::move(edit));
        size += more;
    };

    for (ScreenEdit& edit : edits) put(std::move(edit));
    for (size_t index = dropped.size(); index-- > 0;) sent.erase(sent.begin() + static_cast<ptrdiff_t>(dropped[index]));
    for (const size_t index : touched) {
        ClientMapState::ScreenEntry& entry = sent[index];
        const Value object = entry.object.Get();
        if (entry.visStamp != VisStampOf(object)) visuals.entries.push_back(VisualEntry(object));
        entry.appearance = AppearanceOf(object);
        entry.visStamp = VisStampOf(object);
        put({.op = ScreenEdit::kTouch, .object = ShowMapValue(client, object)});
    }
    for (const Value object : added) {
        const Movable* movable = GetMovable(object);
        ObjectTree& tree = movable->IsMob() ? client.map.mobs : client.map.objs;
        if (!tree.Find(object.datum)) client.map.pending.push_back({object.tag, object.datum});
        if (VisStampOf(object) != 0) visuals.entries.push_back(VisualEntry(object));
        sent.push_back({OwnedValue(object), AppearanceOf(object), VisStampOf(object)});
        put({.op = ScreenEdit::kAdd, .object = ShowMapValue(client, object)});
    }
    send(message);
    if (!ticket.Find()) return;
    if (!visuals.entries.empty() && client.clientVersion >= to_client::kLevelsSince) SendToClient(client, visuals);
}

}  // namespace orvak::server
