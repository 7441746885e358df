// A browser's mouse as it stands: the server works out the procs that it calls and their arguments, and the verbs
// that can be used on what the mouse is over.

#include <algorithm>

#include "net/links/net_msg.h"
#include "server/model/map/locations.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/players/browser/web_command.h"
#include "server/players/browser/web_commands.h"
#include "server/players/commands/client_values.h"
#include "server/players/commands/command_queue.h"
#include "server/players/commands/verb_commands.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_lookup.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using to_server::CommandKind;

// ReadMouseEvent casts a raw message byte to this type, so a value with no enumerator can occur.
// RunWebMouseEvent drops such values because no row of kMouseCommands matches them.
enum class MouseAction : uint8_t {
    kClick = 1,
    kDoubleClick = 2,
    kDown = 3,
    kUp = 4,
    kOver = 5,
    kDrag = 6,
    kDrop = 7,
    kVerbMenu = 8,
    kWheel = 9,
};

// Ties one action to the command it queues. Drag, drop and wheel share the kind kMouseProc, so for
// them it is proc that tells the commands apart.
struct MouseCommandRow {
    MouseAction action;
    CommandKind kind;
    StringId proc;  ///< Of a named mouse proc.
    bool isImmediate = false;
    bool replacesWaiting = false;  ///< A command of its kind that waits is taken out first.
};

// kVerbMenu has no row since it is answered at once and queues nothing. Over and drag set
// replacesWaiting, so a run of them leaves just the newest waiting instead of filling the queue.
const MouseCommandRow kMouseCommands[] = {
    {MouseAction::kClick, CommandKind::kClick, kNoId},
    {MouseAction::kDoubleClick, CommandKind::kDblClick, kNoId},
    {MouseAction::kDown, CommandKind::kMouseDown, kNoId, true},
    {MouseAction::kUp, CommandKind::kMouseUp, kNoId, true},
    {MouseAction::kOver, CommandKind::kMouseOver, kNoId, false, true},
    {MouseAction::kDrag, CommandKind::kMouseProc, FixedName::kMouseDrag, false, true},
    {MouseAction::kDrop, CommandKind::kMouseProc, FixedName::kMouseDrop},
    {MouseAction::kWheel, CommandKind::kMouseProc, FixedName::kMouseWheel},
};

struct ModifierName {
    uint8_t mask;
    std::string_view name;
};

// The order of the rows is the order of the names in the params text: modifiers of 0x09 give
// "left=1;ctrl=1".
constexpr ModifierName kModifierNames[] = {{0x01, "left"},  {0x02, "right"}, {0x04, "middle"},
                                           {0x10, "shift"}, {0x08, "ctrl"},  {0x20, "alt"}};

// The lowest int16_t stands for "no position". Other negative values are real positions, which
// AddScreenLoc handles.
constexpr int16_t kOffMap = -32768;
constexpr uint8_t kNamesControl = 0x1;
// Worlds below this version get the modifiers, and for a drag the icon position, as separate
// number arguments; from it on a single params text comes last instead.
constexpr uint32_t kParamsArgumentSince = 365;

/// Where the mouse is on the screen: off the map, or over a tile and a pixel of it.
struct ScreenPoint {
    int16_t x = 0;
    int16_t y = 0;
    uint8_t flags = 0;
    std::string location;
    std::string control;

    // One coordinate at kOffMap is enough to be off the map. A default point is 0,0 and so counts
    // as on it.
    bool IsOnMap() const { return x != kOffMap && y != kOffMap; }
};

struct MouseEvent {
    MouseAction action{};
    uint8_t modifiers = 0;
    // Still the packed number from the message; ShownValueOf turns it into a value for this
    // client.
    uint32_t object = 0;
    int16_t wheelX = 0;
    int16_t wheelY = 0;
    ScreenPoint point;
    int16_t iconX = 0;
    int16_t iconY = 0;
    // Empty when a drag or drop names no target, which differs from a target that was sent as 0.
    std::optional<uint32_t> target;
    ScreenPoint targetPoint;
    std::string params;
    size_t readLength = 0;  ///< Of the body, up to the object's place.
};

// Lets a message end early: a text that is left off reads as empty.
std::string ReadText(NetMsgReader& in) {
    return in.AtEnd() ? std::string() : std::string(in.GetString());
}

int16_t ReadSigned(NetMsgReader& in) {
    return static_cast<int16_t>(in.GetShort());
}

// The reads must stay in the order of the fields in the message, since each one moves the reader
// on. Wheel amounts are there just for a wheel, and target fields just for a drag or drop.
MouseEvent ReadMouseEvent(const NetMsg& message) {
    NetMsgReader in(message);
    MouseEvent event;
    in.GetByte();
    event.action = static_cast<MouseAction>(in.GetByte());
    event.modifiers = in.GetByte();
    event.object = in.GetLong();
    if (event.action == MouseAction::kWheel) {
        event.wheelX = ReadSigned(in);
        event.wheelY = ReadSigned(in);
    }
    event.point.x = ReadSigned(in);
    event.point.y = ReadSigned(in);
    event.iconX = ReadSigned(in);
    event.iconY = ReadSigned(in);
    event.point.flags = in.GetByte();
    event.point.location = ReadText(in);
    event.point.control = ReadText(in);
    // Must be taken here, before the target and params are read: SendVerbMenuQuery sends this many
    // bytes of the request back.
    event.readLength = message.Length() - in.Remaining();
    // The target's number takes four bytes; with fewer left, target stays empty and targetPoint
    // keeps its defaults.
    if ((event.action == MouseAction::kDrag || event.action == MouseAction::kDrop) && in.Remaining() >= 4) {
        event.target = in.GetLong();
        event.targetPoint.x = ReadSigned(in);
        event.targetPoint.y = ReadSigned(in);
        event.targetPoint.flags = in.GetByte();
        event.targetPoint.location = ReadText(in);
        event.targetPoint.control = ReadText(in);
    }
    event.params = ReadText(in);
    return event;
}

void AddParam(std::string& params, std::string_view param) {
    if (!params.empty()) params += ';';
    params += param;
}

/// Tiles count from 1; a pixel keeps the sign of its position.
void AddScreenLoc(std::string& params, const ScreenPoint& point) {
    // Rounds down for negative positions too, where plain division would round toward zero. With a
    // size of 32, position 37 gives "2:5", -1 gives "0:-1" and -33 gives "-1:-1".
    const auto place = [](int position, int size) {
        const int tile = (position >= 0 ? position / size : -((-position + size - 1) / size)) + 1;
        return StrFormat("%d:%d", tile, position % size);
    };
    // The control's name goes in front only if the flag is set and there is a name: "map1:2:5,1:8"
    // against "2:5,1:8".
    const bool namesControl = (point.flags & kNamesControl) != 0 && !point.control.empty();
    AddParam(params, StrCat("screen-loc=", namesControl ? point.control + ":" : std::string(),
                            place(point.x, world.tile.iconWidth), ",", place(point.y, world.tile.iconHeight)));
}

// A control with no name reaches the proc as null, not as an empty text.
OwnedValue TextOrNull(std::string_view text) {
    return text.empty() ? OwnedValue() : OwnedValue(InternStringValue(text));
}

/// Where a point of the mouse is: the text of its place off the map, or else the turf under the object.
OwnedValue LocationOf(const ScreenPoint& point, Value object) {
    if (!point.location.empty()) return OwnedValue(InternStringValue(point.location));
    return point.IsOnMap() ? OwnedValue(GetValueTurf(object)) : OwnedValue();
}

std::string ModifiedParams(std::string params, const MouseEvent& event) {
    for (const ModifierName& modifier : kModifierNames) {
        if ((event.modifiers & modifier.mask) != 0) AddParam(params, StrCat(modifier.name, "=1"));
    }
    // Either both icon positions are written or neither: 0,0 adds nothing, while 5,0 adds
    // "icon-x=5;icon-y=0".
    if (event.iconX != 0 || event.iconY != 0)
        AddParam(params, StrFormat("icon-x=%d;icon-y=%d", event.iconX, event.iconY));
    return params;
}

void Push(QueuedCommand& command, OwnedValue value) {
    command.arguments.push_back({.value = std::move(value)});
}

// Arguments are matched by position, so the order of the pushes is what the called proc receives.
// A click gets location, control and params; a wheel has the object and its two amounts before
// these; a drag or drop gets object, target, both locations, both controls and params.
QueuedCommand BuildMouseCommand(ServerClient& client, const MouseCommandRow& row, const MouseEvent& event,
                                Value object) {
    QueuedCommand command{
        .kind = row.kind, .proc = row.proc, .target = OwnedValue(object), .isImmediate = row.isImmediate};
    const bool isOld = WorldVersion() < kParamsArgumentSince;
    std::string params = event.params;
    const OwnedValue location = LocationOf(event.point, object);
    const bool isDrag = event.action == MouseAction::kDrag || event.action == MouseAction::kDrop;
    if (!isDrag) {
        if (event.point.IsOnMap()) AddScreenLoc(params, event.point);
        if (event.action == MouseAction::kWheel) {
            Push(command, OwnedValue(object));
            Push(command, OwnedValue(MakeNumberValue(event.wheelX)));
            Push(command, OwnedValue(MakeNumberValue(event.wheelY)));
        }
        Push(command, location);
        if (isOld) Push(command, OwnedValue(MakeNumberValue(event.modifiers)));
        Push(command, TextOrNull(event.point.control));
    } else {
        const Value target = event.target ? ShownValueOf(client, *event.target) : kNullValue;
        // The screen-loc of a drag is that of the target point. The test of event.target is needed
        // because an unread targetPoint is 0,0, which IsOnMap accepts.
        if (event.targetPoint.IsOnMap() && event.target) AddScreenLoc(params, event.targetPoint);
        Push(command, OwnedValue(object));
        Push(command, OwnedValue(target));
        Push(command, location);
        // Unlike LocationOf, this doesn't ask whether the point is on the map: with no location
        // text, the target's turf is used.
        Push(command, event.targetPoint.location.empty() ? OwnedValue(GetValueTurf(target))
                                                         : OwnedValue(InternStringValue(event.targetPoint.location)));
        if (isOld) {
            for (const int number : {int{event.iconX}, int{event.iconY}, int{event.modifiers}})
                Push(command, OwnedValue(MakeNumberValue(static_cast<float>(number))));
        }
        Push(command, TextOrNull(event.point.control));
        Push(command, TextOrNull(event.targetPoint.control));
    }
    if (!isOld) {
        const std::string all = ModifiedParams(params, event);
        // Params with nothing in them are passed as null, so the argument keeps its place.
        if (all.empty()) {
            Push(command, OwnedValue());
        } else {
            command.arguments.push_back({.text = all, .textKind = QueuedText::kPlain});
        }
    }
    return command;
}

/// Whether the object can be the source of one of the verbs of the client, its mob or itself: the first two by what
/// their first argument accepts, its own by the verb's source setting.
bool CheckVerbSource(ServerClient& client, Value object, ProcId verb, bool isOwn) {
    const Proc* record = GetProcRecord(verb);
    if (!record || record->flags.Has(ProcFlag::kHidden) || StringText(record->name).starts_with('.')) return false;
    if (isOwn) return CanUseVerbSource(client, object, *record);
    // A verb without arguments can't take the object, so an empty rule list means no. Further
    // arguments aren't looked at here.
    const std::vector<ArgumentRule> rules = VerbArgumentRules(verb);
    return !rules.empty() && CanUseArgument(client, object, rules.front(), kNullValue);
}

// Stops at the first verb that fits; SendWebVerbMenu walks the same owners to list them all.
bool HasVerbFor(ServerClient& client, Value object) {
    for (const Value owner : {client.AsValue(), client.mob.Get()}) {
        for (const uint32_t verb : IdArrayItems(OwnVerbs(owner))) {
            if (CheckVerbSource(client, object, verb, false)) return true;
        }
    }
    for (const uint32_t verb : IdArrayItems(OwnVerbs(object))) {
        if (CheckVerbSource(client, object, verb, true)) return true;
    }
    return false;
}

/// The object, and, for one on a turf, the turf and all on it: those that some verb can be used on.
void SendVerbMenuQuery(ServerClient& client, const NetMsg& message, const MouseEvent& event, Value object) {
    // The object comes first and, if it lies on a turf, turns up again among the turf's contents.
    // The count over kept below removes that repeat.
    std::vector<Value> entries{object};
    if (const Movable* movable = GetMovable(object); movable && movable->IsOnTurf()) {
        entries.push_back(movable->loc);
        ForEachInContents(GetContentsHeads(movable->loc), [&](const Movable& on) { entries.push_back(on.self); });
    }
    // The reply opens with the request's own bytes up to readLength, then the count and the packed
    // values. It is sent even when the count is 0.
    NetMsg reply(MessageType::kWebMouse, message.Body().first(event.readLength));
    std::vector<uint32_t> kept;
    for (const Value entry : entries) {
        const uint32_t packed = PackValue(entry);
        if (!ValueRefExists(entry) || ValueIsFalse(entry) || std::ranges::count(kept, packed) > 0) continue;
        if (HasVerbFor(client, entry)) kept.push_back(packed);
    }
    reply.PutShort(static_cast<uint16_t>(kept.size()));
    for (const uint32_t packed : kept) reply.PutLong(packed);
    SendToClient(client, reply.View());
}

}  // namespace

void RunWebMouseEvent(ServerClient& client, const NetMsg& message) {
    const MouseEvent event = ReadMouseEvent(message);
    const Value object = ShownValueOf(client, event.object);
    // Has to come before the table lookup, which would drop this action as unknown.
    if (event.action == MouseAction::kVerbMenu) return SendVerbMenuQuery(client, message, event, object);
    const auto row = std::ranges::find(kMouseCommands, event.action, &MouseCommandRow::action);
    if (row == std::end(kMouseCommands)) return;
    // Removal comes before queueing, or the new command could be the one taken out. Passing the
    // proc keeps a drag from removing a waiting drop or wheel of the same kind.
    if (row->replacesWaiting) RemoveQueuedCommand(client, row->kind, row->proc);
    QueueClientCommand(client, BuildMouseCommand(client, *row, event, object));
}

void SendWebVerbMenu(ServerClient& client, uint32_t packed, std::string_view text) {
    const Value object = ShownValueOf(client, packed);
    if (ValueIsFalse(object)) return;
    // The packed number after the dot tells apart objects with the same text: "chest" with packed
    // 515 becomes "chest.515".
    const std::string word = StrFormat(
        "%s.%u", EscapeCommandWord(WebArgText({.kind = ArgKind::kValue, .value = OwnedValue(object)})).c_str(), packed);
    // name and desc are views of the procs' strings, not copies, so they must stay valid until the
    // reply is written.
    struct Entry {
        std::string_view name;
        std::string objectWord;
        std::string_view desc;
    };
    std::vector<Entry> entries;
    // Uses the record without a null check, so call it only after CheckVerbSource has accepted the
    // verb, as that refuses verbs with no record.
    const auto add = [&](ProcId verb, std::string objectWord) {
        const Proc* record = GetProcRecord(verb);
        entries.push_back({StringText(record->name), std::move(objectWord), StringText(record->desc)});
    };
    for (const Value owner : {client.AsValue(), client.mob.Get()}) {
        for (const uint32_t verb : IdArrayItems(OwnVerbs(owner))) {
            if (CheckVerbSource(client, object, verb, false)) add(verb, word);
        }
    }
    for (const uint32_t verb : IdArrayItems(OwnVerbs(object))) {
        // The word is left empty when the verb's source already resolves to this object, and is
        // given when it resolves to something else.
        if (CheckVerbSource(client, object, verb, true)) add(verb, GetVerbSource(client, verb) == object ? "" : word);
    }
    // With no usable verb nothing is sent, unlike the query, which answers with an empty list.
    if (entries.empty()) return;
    NetMsg reply(MessageType::kWebVerbMenu);
    reply.PutByte(1);
    reply.PutLong(packed);
    reply.PutLongString(text);
    reply.PutShort(static_cast<uint16_t>(entries.size()));
    for (const Entry& entry : entries) {
        reply.PutLongString(entry.name);
        reply.PutLongString(entry.objectWord);
        reply.PutLongString(entry.desc);
    }
    SendToClient(client, reply.View());
}

}  // namespace orvak::server
