/*
 * Turns the front end's mouse events into command records, and those records into the commands
 * that tell the world. A Gen function checks that the event names something, lays its values into
 * a CommandRecord in an order that can depend on the world's version, and Execute runs it through
 * the console. On the way out, FillMouseCommand decides whether the world wants the event, then
 * reads the same values back by place to build header and arguments. Both halves must therefore
 * agree on the value order. They share the session's version, proc bits and last hovered object,
 * and the queue from which waiting motion is taken back.
 */
#include "client/commands/mouse_commands.h"

#include <string>
#include <utility>

#include "client/zalk_client_core.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

// From this world version on, the button that caused the event gets its own "button=" entry; below
// it, the button is folded into the held flags.
constexpr uint32_t kVersionWithButtonNames = 514;
// The position of a name is its bit number: left is 1, right 2, middle 4, ctrl 8, shift 16, alt 32
// and link 64. The order must match the flag bits, since FlagToName looks names up by position.
constexpr std::string_view kFlagNames[] = {"left", "right", "middle", "ctrl", "shift", "alt", "link"};

bool IsKnown(int16_t value) {
    return value != MouseParams::kUnknown;
}

// Expects a single bit. The ';' is added even to an empty text, so a text that starts with a flag
// has a leading ';', which ParamsWithoutLead removes.
void AppendFlag(std::string& text, uint8_t bit) {
    text += ';';
    text += MouseParams::FlagToName(bit);
    text += "=1";
}

}  // namespace

// Gives the name of the lowest set bit alone: 0x0A, which is right and ctrl, gives "right". Zero
// gives an empty view.
std::string_view MouseParams::FlagToName(uint8_t flags) {
    for (size_t bit = 0; bit < std::size(kFlagNames); ++bit) {
        if (flags & (1U << bit)) return kFlagNames[bit];
    }
    return {};
}

// For a left release at icon 5,7 with nothing held and the other fields unknown or empty, version
// 500 gives "icon-x=5;icon-y=7;left=1", while version 514 gives "icon-x=5;icon-y=7;button=left".
// The optional source is the record where a drag began; just its extra name and value are taken
// from it.
std::string MouseParams::ParamString(uint32_t worldVersion, const MouseParams* source) const {
    std::string text;
    if (IsKnown(iconX) && IsKnown(iconY)) text += StrFormat("icon-x=%d;icon-y=%d", iconX, iconY);
    // The visible position is told when it differs from the icon position on at least one axis, so
    // its absence means that the two are the same or that it is unknown.
    if ((visibleX != iconX || visibleY != iconY) && IsKnown(visibleX) && IsKnown(visibleY)) {
        text += StrFormat(";vis-x=%d;vis-y=%d", visibleX, visibleY);
    }
    const bool namesButton = worldVersion >= kVersionWithButtonNames;
    uint8_t held = buttons;
    // Without a "button=" entry the flags must carry the button themselves: the held button bits
    // are replaced by the one that caused the event, while the other bits, such as the keys, stay.
    if (!namesButton && button) held = static_cast<uint8_t>((held & ~kButtons) | button);
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (held & (1U << bit)) AppendFlag(text, static_cast<uint8_t>(1U << bit));
    }
    if (namesButton && button) text += StrCat(";button=", FlagToName(button));
    // The drag button is left out when it equals the button of the event, so a reader cannot take
    // a missing "drag=" to mean that no drag is under way.
    if (dragButton && dragButton != button) text += StrCat(";drag=", FlagToName(dragButton));
    if (IsKnown(screenTileX) && IsKnown(screenTileY)) {
        text += ";screen-loc=";
        // The location text comes from outside this format, so it is URL-encoded before the ':'
        // that parts it from the coordinates.
        if (!locationText.empty()) text += StrCat(StringEditor().AddUrlEncoded(locationText).DetachStr(), ":");
        // Each axis pairs its tile with its pixel offset: tile 3 with pixel 16 and tile 4 with
        // pixel 0 give "3:16,4:0".
        text += StrFormat("%d:%d,%d:%d", screenTileX, screenPixelX, screenTileY, screenPixelY);
    }
    // The source's extra entry stands before this record's own, and both may appear.
    if (source && !source->extraName.empty()) text += StrCat(";", source->extraName, "=", source->extraValue);
    if (!extraName.empty()) text += StrCat(";", extraName, "=", extraValue);
    return text;
}

namespace client {
namespace {

// This constant is compared with the world's version and chooses the layout of the record. The
// three below it are compared with the server's version and choose which arguments are sent, so
// the two kinds of version must not be mixed up.
constexpr uint32_t kVersionWithTextParams = 365;
constexpr uint32_t kServerWithIconNumbers = 311;
constexpr uint32_t kServerWithButtonByte = 360;
constexpr uint32_t kServerWithControls = 363;

constexpr uint8_t kMouseEventKind = 66;
constexpr uint8_t kMouseUpEventKind = 194;
constexpr uint8_t kTakeBackKind = 64;

// Drop, drag and wheel share code 7, and these ids tell them apart. FillMouseCommand also picks
// the drag layout by the first two.
constexpr uint16_t kDropId = 146;
constexpr uint16_t kDragId = 147;
constexpr uint16_t kWheelId = 266;

/// The header of each mouse verb.
struct MouseVerbRow {
    BuiltinVerb verb;
    uint16_t code;
    uint16_t id;
    std::optional<MouseProc> proc;  ///< What the world must define for the command to be sent.
};

// Hover and move share code 8 and id 0xFFFF, and drag and drag-move share code 7 and kDragId. The
// queue is searched by code and id, so a new event of either verb in a pair can take back a
// waiting one of the other.
constexpr MouseVerbRow kMouseVerbs[] = {
    {BuiltinVerb::kClick, 3, 0xFFFF, MouseProc::kClick},
    {BuiltinVerb::kDblClick, 4, 0xFFFF, MouseProc::kDblClick},
    {BuiltinVerb::kMouseUp, 5, 0xFFFF, MouseProc::kMouseUp},
    {BuiltinVerb::kMouseDown, 6, 0xFFFF, MouseProc::kMouseDown},
    {BuiltinVerb::kMouseOver, 8, 0xFFFF, MouseProc::kMouseOver},
    {BuiltinVerb::kMouseMove, 8, 0xFFFF, MouseProc::kMouseMove},
    {BuiltinVerb::kMouseDrop, 7, kDropId, MouseProc::kMouseDrop},
    {BuiltinVerb::kMouseDrag, 7, kDragId, MouseProc::kMouseDrag},
    {BuiltinVerb::kMouseDragMove, 7, kDragId, MouseProc::kMouseDrag},
    {BuiltinVerb::kMouseWheel, 7, kWheelId, MouseProc::kMouseWheel},
};

// Null means that the verb is no mouse verb. WorldWantsEvent and FillMouseCommand dereference the
// answer without a test, so they must be given verbs of the table.
const MouseVerbRow* FindMouseVerb(BuiltinVerb verb) {
    for (const MouseVerbRow& row : kMouseVerbs) {
        if (row.verb == verb) return &row;
    }
    return nullptr;
}

// The Gen functions build no record for an object of one of these kinds and answer false.
bool IsUnnameable(CidKind kind) {
    const auto number = static_cast<uint8_t>(kind);
    return number == 6 || number == 7 || number == 14 || number == 18;
}

// A turf has two kinds of id, and a location may arrive as either.
bool IsTurf(Cid cid) {
    return cid.kind == CidKind::kTurf || cid.kind == CidKind::kTurfIndex;
}

uint32_t WorldVersion(const ZalkClientCore& client) {
    return client.session.worldVersion;
}

// The session keeps the procs as one mask with the bits of MouseProc, the form that MouseProcsOf
// returns.
bool Defines(const ZalkClientCore& client, MouseProc proc) {
    return (client.session.mouseProcs & static_cast<uint16_t>(proc)) != 0;
}

bool IsMarked(ZalkClientCore& client, Cid object, MouseMark mark) {
    return (client.ObjectAppearanceFlags(object) & static_cast<uint32_t>(mark)) != 0;
}

// An empty text becomes none rather than an empty text value, so TextArgOrNull later sends it as
// null.
CommandValue TextOrNone(const std::string& text) {
    return text.empty() ? CommandValue::None() : CommandValue::Text(text);
}

/// The location of a click: the text, the turf under the mouse, or none.
std::optional<CommandValue> ClickLocation(const ZalkClientCore& client, const MouseParams& mouse) {
    // A location text wins over the tile, even when both are known.
    if (!mouse.locationText.empty()) return CommandValue::Text(mouse.locationText);
    // Only tileX is tested, so whoever fills the parameters must set both tile coordinates
    // together.
    if (mouse.tileX != MouseParams::kUnknown) {
        return CommandValue::Object(
            MakeTurfCid(static_cast<uint16_t>(mouse.tileX), static_cast<uint16_t>(mouse.tileY)));
    }
    // Newer worlds get an explicit none, because control and parameter text must keep their places
    // behind it. For older worlds the empty optional tells GenMouseCommand to end the record after
    // the object.
    if (WorldVersion(client) >= kVersionWithTextParams) return CommandValue::None();
    return std::nullopt;
}

/// The version that the form of the parameter text follows: a world that tells none is taken for the one that this
/// client runs, if any.
uint32_t ParamTextVersion(const ZalkClientCore& client) {
    return WorldVersion(client) != 0 ? WorldVersion(client) : client.hosting.HostedWorldVersion();
}

// With an unknown icon position and the left button held, ParamString gives ";left=1" and this
// gives "left=1". One character is enough, since the parts put a single ';' before themselves.
std::string ParamsWithoutLead(const ZalkClientCore& client, const MouseParams& mouse, const MouseParams* source) {
    std::string text = mouse.ParamString(ParamTextVersion(client), source);
    if (text.starts_with(';')) text.erase(0, 1);
    return text;
}

/// Runs a record through the executor as one mouse event.
bool Execute(ZalkClientCore& client, BuiltinVerb verb, CommandRecord record) {
    const bool up = verb == BuiltinVerb::kMouseUp;
    const bool down = verb == BuiltinVerb::kMouseDown;
    // The event must be set before the console runs the record, and it is cleared again right
    // after, so that it does not stay set for later commands. Presses and releases pass 1 as the
    // second value, other events 0.
    client.commands.SetCommandEvent(up ? kMouseUpEventKind : kMouseEventKind, up || down ? 1 : 0, true);
    client.console.ExecuteCommandRecord("", &record, false);
    client.commands.SetCommandEvent(0, 0, false);
    // True means that the record was handed over. The world may still not want the event, in which
    // case FillMouseCommand sends nothing.
    return true;
}

/// The location that the world is told of: a text, a turf, or the turf that the object stands on.
CommandArg ServerLocation(ZalkClientCore& client, const CommandValue& location, Cid object) {
    // The order matters: a text or turf given with the event comes first, then the object if it is
    // a turf itself, then the place it stands on.
    if (location.kind == ValueKind::kText) return {.type = CommandArgType::kText, .text = location.text};
    if (location.kind == ValueKind::kObject && IsTurf(location.object)) {
        return {.type = CommandArgType::kObject, .ref = location.object};
    }
    if (IsTurf(object)) return {.type = CommandArgType::kObject, .ref = object};
    // The search goes up one level. An object whose direct location is not a turf, such as one
    // held inside another, gives null.
    if (const Cid place = client.ObjectLocation(object); IsTurf(place)) {
        return {.type = CommandArgType::kObject, .ref = place};
    }
    return {.type = CommandArgType::kNull};
}

CommandArg TextArgOrNull(const CommandValue& value) {
    if (value.kind == ValueKind::kText) return {.type = CommandArgType::kText, .text = value.text};
    return {.type = CommandArgType::kNull};
}

CommandArg NumberArg(float number) {
    return {.type = CommandArgType::kNumber, .number = number};
}

// A place past the end reads as a none value, so short records, such as the object-only one for
// older worlds, can be read with the full layout. The reference points into the record or at a
// shared static, so the record must outlive it.
const CommandValue& ValueAt(const CommandRecord& record, size_t index) {
    static const CommandValue none;
    return index < record.values.size() ? record.values[index] : none;
}

// A missing value or one of another kind counts as 0.
float NumberAt(const CommandRecord& record, size_t index) {
    const CommandValue& value = ValueAt(record, index);
    return value.kind == ValueKind::kNumber ? value.number : 0;
}

}  // namespace

// Click and double-click can be reported by their own argument or by a world flag; the other procs
// have a flag alone. With hasClick set and kUsesMouseUp among the flags, the mask is 0x001 | 0x004
// = 0x005.
uint16_t MouseProcsOf(bool hasClick, bool hasDblClick, WorldFlags flags, SecondWorldFlags secondFlags) {
    const std::pair<bool, MouseProc> uses[] = {
        {hasClick || flags.Has(WorldFlag::kUsesClick), MouseProc::kClick},
        {hasDblClick || flags.Has(WorldFlag::kUsesDblClick), MouseProc::kDblClick},
        {flags.Has(WorldFlag::kUsesMouseUp), MouseProc::kMouseUp},
        {flags.Has(WorldFlag::kUsesMouseDown), MouseProc::kMouseDown},
        {flags.Has(WorldFlag::kUsesMouseDrop), MouseProc::kMouseDrop},
        {flags.Has(WorldFlag::kUsesMouseDrag), MouseProc::kMouseDrag},
        {flags.Has(WorldFlag::kUsesMouseEntered), MouseProc::kMouseOver},
        {secondFlags.Has(SecondWorldFlag::kUsesMouseMove), MouseProc::kMouseMove},
        {secondFlags.Has(SecondWorldFlag::kUsesMouseWheel), MouseProc::kMouseWheel},
    };
    uint16_t procs = 0;
    for (const auto& [used, proc] : uses) {
        if (used) procs |= static_cast<uint16_t>(proc);
    }
    return procs;
}

bool IsMouseVerb(BuiltinVerb verb) {
    return FindMouseVerb(verb) != nullptr;
}

bool GenMouseCommand(ZalkClientCore& client, BuiltinVerb verb, const MouseParams& mouse) {
    if (IsUnnameable(mouse.object.kind)) return false;
    // A release or a hover over nothing still means something: the button is up again, or the
    // mouse has left the last object. The other events need an object.
    const bool nothingAllowed = verb == BuiltinVerb::kMouseUp || verb == BuiltinVerb::kMouseOver;
    if (mouse.object.IsNull() && !nothingAllowed) return false;
    // The candidate carries the verb's number as its index, so the record needs no text to be
    // parsed.
    CommandRecord record{.candidate = {CidKind::kClientCommand, static_cast<uint32_t>(verb)}};
    record.values.push_back(mouse.object.IsNull() ? CommandValue::None() : CommandValue::Object(mouse.object));
    const std::optional<CommandValue> location = ClickLocation(client, mouse);
    // An older world with no location gets the object alone; the numbers that follow in the full
    // layout later read as 0 and the control as null.
    if (!location) return Execute(client, verb, std::move(record));
    record.values.push_back(*location);
    // Newer worlds have the order object, location, control, parameter text. Older ones have
    // object, location, icon x, icon y, buttons, control. FillClickCommand reads these places by
    // number.
    if (WorldVersion(client) >= kVersionWithTextParams) {
        record.values.push_back(TextOrNone(mouse.control));
        record.values.push_back(CommandValue::Text(ParamsWithoutLead(client, mouse, nullptr)));
    } else {
        record.values.push_back(CommandValue::Number(mouse.iconX));
        record.values.push_back(CommandValue::Number(mouse.iconY));
        record.values.push_back(CommandValue::Number(mouse.buttons));
        record.values.push_back(TextOrNone(mouse.control));
    }
    return Execute(client, verb, std::move(record));
}

bool GenDragCommand(ZalkClientCore& client, BuiltinVerb verb, const MouseParams& source, const MouseParams& current) {
    // A drag must have begun on something that can be named; the current object may be missing.
    if (source.object.IsNull() || IsUnnameable(source.object.kind)) return false;
    const bool noCurrent = current.object.IsNull() || static_cast<uint8_t>(current.object.kind) == 7;
    // A drop over nothing is told, since it ends the drag. A drag over nothing is told if the
    // current place has at least a location text.
    if (noCurrent && verb != BuiltinVerb::kMouseDrop && current.locationText.empty()) return false;
    CommandRecord record{.candidate = {CidKind::kClientCommand, static_cast<uint32_t>(verb)}};
    record.values.push_back(CommandValue::Object(source.object));
    record.values.push_back(noCurrent ? CommandValue::None() : CommandValue::Object(current.object));
    const bool sourcePlaced = !source.locationObject.IsNull() && static_cast<uint8_t>(source.locationObject.kind) != 7;
    // The source's location is its text if it has one, then the object it was placed in, then
    // none.
    record.values.push_back(!source.locationText.empty() ? CommandValue::Text(source.locationText)
                            : sourcePlaced               ? CommandValue::Object(source.locationObject)
                                                         : CommandValue::None());
    // The current location travels as text alone; when there is none, ServerLocation works out a
    // turf from the current object.
    record.values.push_back(TextOrNone(current.locationText));
    // Places 0 to 3 are the same for both kinds of world. Newer worlds then have the two controls
    // at 4 and 5 and the text at 6; older ones have three numbers at 4 to 6 and the controls at 7
    // and 8. FillDragCommand relies on this.
    if (WorldVersion(client) >= kVersionWithTextParams) {
        record.values.push_back(TextOrNone(source.control));
        record.values.push_back(TextOrNone(current.control));
        record.values.push_back(CommandValue::Text(ParamsWithoutLead(client, current, &source)));
    } else {
        record.values.push_back(CommandValue::Number(current.iconX));
        record.values.push_back(CommandValue::Number(current.iconY));
        record.values.push_back(CommandValue::Number(current.buttons));
        record.values.push_back(TextOrNone(source.control));
        record.values.push_back(TextOrNone(current.control));
    }
    return Execute(client, verb, std::move(record));
}

// One layout serves all world versions: object, location, control, text, then the movement at
// places 4 and 5. A wheel turn over nothing still builds a record.
bool GenWheelCommand(ZalkClientCore& client, const MouseParams& mouse) {
    if (IsUnnameable(mouse.object.kind)) return false;
    CommandRecord record{.candidate = {CidKind::kClientCommand, static_cast<uint32_t>(BuiltinVerb::kMouseWheel)}};
    record.values.push_back(mouse.object.IsNull() ? CommandValue::None() : CommandValue::Object(mouse.object));
    // ClickLocation may answer with no value for an older world; here that becomes none, because
    // the later places must not shift.
    record.values.push_back(ClickLocation(client, mouse).value_or(CommandValue::None()));
    record.values.push_back(TextOrNone(mouse.control));
    record.values.push_back(CommandValue::Text(ParamsWithoutLead(client, mouse, nullptr)));
    record.values.push_back(CommandValue::Number(mouse.wheelX));
    record.values.push_back(CommandValue::Number(mouse.wheelY));
    return Execute(client, BuiltinVerb::kMouseWheel, std::move(record));
}

namespace {

/// Whether the world is to hear of the event: it defines the proc, or the object asks for it. Motion and drags that
/// wait unsent are taken back, so that only the newest goes.
bool WorldWantsEvent(ZalkClientCore& client, BuiltinVerb verb, const CommandRecord& record) {
    // The verb must be in kMouseVerbs, which FillMouseCommand expects of its caller.
    const MouseVerbRow& row = *FindMouseVerb(verb);
    const Cid object = ValueAt(record, 0).object;
    CommandQueue& queue = client.commands;
    bool send = row.proc && Defines(client, *row.proc);
    switch (verb) {
        case BuiltinVerb::kMouseOver: {
            // The take-back stands on its own line so that it runs even if the world defines the
            // proc. Inside the || chain below it would be skipped, and the older event would stay
            // queued beside the new one.
            const bool tookBack = queue.UnqueueCommand(8, 0xFFFF, kTakeBackKind).has_value();
            // Once a waiting event has been removed, this one must go in its place. The mark of
            // the last hovered object counts too, so that an object which asked for hovers also
            // causes a message when the mouse moves off it.
            send = send || tookBack || IsMarked(client, object, MouseMark::kOver) ||
                   IsMarked(client, client.session.lastHovered, MouseMark::kOver);
            // The last hovered object changes when an event is sent, so it stands for what the
            // world was last told, not for every object passed over.
            if (send) client.session.lastHovered = object;
            return send;
        }
        case BuiltinVerb::kMouseMove: {
            const bool tookBack = queue.UnqueueCommand(8, 0xFFFF, kTakeBackKind).has_value();
            // Unlike a hover, a move does not look at the mark of the object last hovered.
            send = send || tookBack || IsMarked(client, object, MouseMark::kMotion);
            if (send) client.session.lastHovered = object;
            return send;
        }
        case BuiltinVerb::kMouseDragMove:
            // Movement during a drag needs the drag proc and, besides, either the move proc or a
            // motion mark on the object now under the mouse. The source's marks are not asked.
            send = send && (Defines(client, MouseProc::kMouseMove) ||
                            IsMarked(client, ValueAt(record, 1).object, MouseMark::kMotion));
            [[fallthrough]];
        case BuiltinVerb::kMouseDrag:
            // The waiting drag is dropped when a newer one is about to replace it. If the new
            // event is not wanted, the waiting one stays queued.
            if (send) queue.UnqueueCommand(7, kDragId, kTakeBackKind);
            return send;
        default: return send;
    }
}

/// The wheel's command carries the movement of every wheel command that waited unsent.
bool FillWheelCommand(ZalkClientCore& client, const CommandRecord& record, CommandHeader& header,
                      std::vector<CommandArg>& args) {
    const Cid object = ValueAt(record, 0).object;
    bool send = Defines(client, MouseProc::kMouseWheel);
    float wheelX = NumberAt(record, 4);
    float wheelY = NumberAt(record, 5);
    // The waiting command is taken out of the queue and its movement is added to the new one: a
    // waiting 0 and 120 with a new 0 and 120 goes out as 0 and 240, so no turn is lost.
    if (const auto taken = client.commands.UnqueueCommand(7, kWheelId, kTakeBackKind)) {
        wheelX += static_cast<float>(taken->first);
        wheelY += static_cast<float>(taken->second);
        // Its movement now exists only in these sums, so the command must be sent even if the proc
        // and the mark are both absent.
        send = true;
    }
    if (!send && !IsMarked(client, object, MouseMark::kWheel)) return false;
    header = {.code = 7, .id = kWheelId, .source = object};
    // The order is fixed, and an event over nothing still fills the first place with an empty
    // argument, so that the movement stays second and third.
    args = {object.IsNull() ? CommandArg{} : CommandArg{.type = CommandArgType::kObject, .ref = object},
            NumberArg(wheelX),
            NumberArg(wheelY),
            ServerLocation(client, ValueAt(record, 1), object),
            TextArgOrNull(ValueAt(record, 2)),
            TextArgOrNull(ValueAt(record, 3))};
    return true;
}

/// A drag or a drop: the source, where it goes, both locations, and what the world's and the server's versions add.
bool FillDragCommand(ZalkClientCore& client, const MouseVerbRow& row, const CommandRecord& record,
                     CommandHeader& header, std::vector<CommandArg>& args) {
    const Cid object = ValueAt(record, 0).object;
    // A source with this index sends no command.
    if (object.index == 0xFFFF) return false;
    const uint32_t serverVersion = client.connection.serverVersion;
    const bool textParams = WorldVersion(client) >= kVersionWithTextParams;
    // Unlike a click, the header names no source; the dragged object is the first argument
    // instead.
    header = {.code = row.code, .id = row.id};
    const CommandValue& current = ValueAt(record, 1);
    args.push_back({.type = CommandArgType::kObject, .ref = object});
    // A place that is a number, as a cell of a grid, goes as that number.
    if (current.kind == ValueKind::kObject && current.object.kind == CidKind::kWholeNumber) {
        args.push_back(NumberArg(static_cast<float>(current.object.index)));
    } else {
        args.push_back(current.kind == ValueKind::kObject
                           ? CommandArg{.type = CommandArgType::kObject, .ref = current.object}
                           : CommandArg{});
    }
    // When the record gives no text or turf, each location falls back to the turf of its own
    // object: the source here, the current object on the next line.
    args.push_back(ServerLocation(client, ValueAt(record, 2), object));
    args.push_back(ServerLocation(client, ValueAt(record, 3), current.object));
    if (!textParams && serverVersion >= kServerWithButtonByte) {
        // The icon numbers and the buttons stand at places 8 to 10, after three that carry nothing.
        args.resize(7);
        args.push_back(NumberArg(NumberAt(record, 4)));
        args.push_back(NumberArg(NumberAt(record, 5)));
        args.push_back(NumberArg(NumberAt(record, 6)));
    }
    if (serverVersion >= kServerWithControls) {
        // The numbers of the older layout push the controls from places 4 and 5 to 7 and 8, as
        // GenDragCommand wrote them.
        const size_t controls = textParams ? 4 : 7;
        args.push_back(TextArgOrNull(ValueAt(record, controls)));
        args.push_back(TextArgOrNull(ValueAt(record, controls + 1)));
    }
    // The text comes last. A server below 363 receives it as the fifth argument, one from 363 on
    // as the seventh, after the controls.
    if (textParams) args.push_back(TextArgOrNull(ValueAt(record, 6)));
    return true;
}

/// A click, a button or the hover: where, and what the world's and the server's versions add.
void FillClickCommand(ZalkClientCore& client, const MouseVerbRow& row, const CommandRecord& record,
                      CommandHeader& header, std::vector<CommandArg>& args) {
    const Cid object = ValueAt(record, 0).object;
    const uint32_t serverVersion = client.connection.serverVersion;
    header = {.code = row.code, .id = row.id, .source = object};
    args.push_back(ServerLocation(client, ValueAt(record, 1), object));
    // The tests add up as the server's version grows. An older world on server version 361 gets
    // location, icon x, icon y and buttons; one on 310 gets the location alone.
    if (WorldVersion(client) < kVersionWithTextParams) {
        if (serverVersion >= kServerWithIconNumbers) {
            args.push_back(NumberArg(NumberAt(record, 2)));
            args.push_back(NumberArg(NumberAt(record, 3)));
        }
        if (serverVersion >= kServerWithButtonByte) args.push_back(NumberArg(NumberAt(record, 4)));
        if (serverVersion >= kServerWithControls) args.push_back(TextArgOrNull(ValueAt(record, 5)));
        return;
    }
    // For a newer world, a server below 363 gets location and text, and later ones get the control
    // between them.
    if (serverVersion >= kServerWithControls) args.push_back(TextArgOrNull(ValueAt(record, 2)));
    args.push_back(TextArgOrNull(ValueAt(record, 3)));
}

}  // namespace

bool FillMouseCommand(ZalkClientCore& client, BuiltinVerb verb, const CommandRecord& record, CommandHeader& header,
                      std::vector<CommandArg>& args, bool& exempt) {
    // The wheel decides for itself whether to send, since it must add up the waiting movement
    // first. It leaves exempt as the caller set it.
    if (verb == BuiltinVerb::kMouseWheel) return FillWheelCommand(client, record, header, args);
    // Set before the test below, so the caller gets this answer for presses and releases even when
    // nothing is sent.
    exempt = verb == BuiltinVerb::kMouseUp || verb == BuiltinVerb::kMouseDown;
    // This may already have changed the queue and the last hovered object, so it must run once for
    // each event.
    if (!WorldWantsEvent(client, verb, record)) return false;
    const MouseVerbRow& row = *FindMouseVerb(verb);
    // The id chooses the layout, which brings drag-move here as well, since its row has the drag's
    // id.
    if (row.id == kDropId || row.id == kDragId) return FillDragCommand(client, row, record, header, args);
    FillClickCommand(client, row, record, header, args);
    return true;
}

}  // namespace client
}  // namespace orvak
