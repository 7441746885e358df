/*
 * Turns what a client sends, or what the server asks on its behalf, into calls of verbs and of the
 * client's mouse, movement and command procs. A verb goes through VerbCall, which finds the proc
 * on its source, takes the arguments one at a time against their declared rules and runs only if
 * every declared one passed. Mouse input is gathered into one argument array and shares the
 * client's hoverArgs, from which entering and leaving an object are told apart. Script code may
 * run at many of these steps and end the connection, so a ClientTicket is asked again before the
 * client is used further.
 */
#include "server/players/commands/verb_commands.h"

#include <algorithm>

#include "net/protocol/to_client.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_lookup.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak::server {
namespace {

/// What a player types may be shown to others, whose terminals obey the world alone. A text argument may have lines.
std::string TypedText(const CommandArgument& argument) {
    return WithoutTerminalControls(argument.text, LineFeeds::kKept);
}

using to_server::CommandKind;

constexpr CallFlags kVerbCall{CallFlag::kVerbs, CallFlag::kNoResult, CallFlag::kByItself};
// Counts the object itself, so a mouse command that is not a named proc passes on at most five of
// the client's arguments.
constexpr size_t kMostMouseArguments = 6;
constexpr uint32_t kMouseMoveSince = 500;
constexpr uint32_t kEnterAfterDropSince = 365;

std::vector<ArgumentRule> RulesOf(const ProcRecord& verb) {
    const std::span<const uint32_t> words = IdArrayItems(verb.arguments);
    std::vector<ArgumentRule> rules;
    for (size_t index = 0; index < CountProcArguments(words, WorldVersion()); ++index) {
        const ProcArgument argument = DecodeProcArgument(words, index, WorldVersion());
        rules.push_back({argument.types, argument.source, argument.range});
    }
    return rules;
}

/// A verb that a player is putting together, with the arguments that have passed so far.
class VerbCall {
public:
    /// The client's id only names the verb: the record that counts is the one that the source itself has.
    VerbCall(const ServerClient& client, ProcId named, ObjectCode sourceCode)
        : VerbCall(client, named, ValueFromClientRef(client, sourceCode)) {}

    // Each early return leaves `verb` at kNoId, so IsAllowed is false and nothing more may be
    // asked of the call. The arguments get their full size before they are rooted, so that filling
    // them in later does not move them.
    VerbCall(const ServerClient& client, ProcId named, Value sourceValue) : ticket(client), source(sourceValue) {
        if (!GetProcRecord(named) || !CanHaveProcs(source.Get())) return;
        const ProcId found = FindProcByName(CallFlag::kVerbs, GetProcRecord(named)->name, 0, source.Get());
        if (found == kNoId || !CanUseVerbSource(client, source.Get(), *GetProcRecord(found))) return;
        verb = found;
        rules = RulesOf(*GetProcRecord(verb));
        arguments.resize(rules.size());
        rooted.emplace(arguments);
    }

    // Take and GiveExtra release their owned values into this plain vector, so the references are
    // given back here, whether or not the verb ran.
    ~VerbCall() { ValueArrayClear(arguments); }

    // Must be asked again after every step that can run script code, which may have disconnected
    // the client or deleted the source.
    bool IsAllowed() const { return verb != kNoId && ticket.Find() && ValueIsTrue(source.Get()); }
    bool IsComplete() const { return given == rules.size(); }
    // Only valid while IsComplete is false; past the last rule there is no element to read.
    ArgumentRule NextRule() const { return rules[given]; }

    // An argument without a list of its own is sought in the world's contents. Otherwise the
    // argument's proc is run with the arguments taken so far: for the third argument, the first
    // two. The client must still be there, since its mob is the usr.
    OwnedValue NextCandidates(std::string_view typed, NamePurpose purpose) const {
        if (NextRule().source != SourceKind::kList) return OwnedValue(kWorldContents);
        const TypedName name{typed, NextRule().types, ticket.Find()->mob.Get()};
        return CallArgumentProc(NextRule().range, name, purpose, source.Get(), std::span(arguments).first(given));
    }

    /// An argument that does not pass ends the call.
    void Give(const CommandArgument& argument) {
        // The candidates are fetched before the argument is read, because a typed name is matched
        // against them. Fetching them may run the argument's proc, hence the check before the
        // ticket is used again.
        const bool isListed = NextRule().source == SourceKind::kList;
        const RootedValue candidates(isListed || argument.kind == ArgumentKind::kName
                                         ? NextCandidates(argument.text, NamePurpose::kMatching)
                                         : OwnedValue());
        if (!IsAllowed()) return;
        Take(ReadCommandArgument(*ticket.Find(), argument, candidates.Get()), candidates.Get());
    }

    /// The same for an argument that the server has read already.
    void Give(Value argument) {
        // Keeps the caller's value alive while the proc that makes the list runs.
        const RootedValue held(argument);
        const RootedValue candidates(NextRule().source == SourceKind::kList ? NextCandidates("", NamePurpose::kMatching)
                                                                            : OwnedValue());
        if (IsAllowed()) Take(OwnedValue(held.Get()), candidates.Get());
    }

    /// An argument past those declared passes no rule, but the proc still gets it in `args`: a verb is called with
    /// what the player sent, as any call by name is, and dropping the rest would hide what was typed. It is read as
    /// every argument is, so a reference that could be forged names only what this client was given. A name is looked
    /// for among the world's contents, as it is for a declared argument with no list of its own.
    void GiveExtra(const CommandArgument& argument) {
        const RootedValue candidates(argument.kind == ArgumentKind::kName ? OwnedValue(kWorldContents) : OwnedValue());
        OwnedValue value = ReadCommandArgument(*ticket.Find(), argument, candidates.Get());
        if (!IsAllowed()) return;
        arguments.push_back(value.Release());
        // Growing the vector may move its storage, so the root has to be pointed at the new place
        // before any script code runs.
        rooted->Reseat(arguments);
    }

    void Run() const { CallProcWithArgs(ticket.Find()->mob.Get(), kVerbCall, verb, 0, source.Get(), arguments); }

private:
    // The value is stored before it is judged, so the destructor gives it back even when it is
    // refused. A refusal clears `verb`, which makes IsAllowed false for good and stops the loops
    // that feed the call.
    void Take(OwnedValue argument, Value candidates) {
        arguments[given] = argument.Release();
        if (!IsAllowed() || !CanUseArgument(*ticket.Find(), arguments[given], NextRule(), candidates)) verb = kNoId;
        ++given;
    }

    ClientTicket ticket;
    RootedValue source;
    ProcId verb = kNoId;
    std::vector<ArgumentRule> rules;
    std::vector<Value> arguments;
    // Declared after `arguments` so that it is destroyed first and never refers to a vector that
    // is gone.
    std::optional<RootedSpan> rooted;
    // Also the index of the next argument to take: the places before it are filled, the declared
    // ones from it on are still null.
    size_t given = 0;
};

// Both loops share `index`. With three declared arguments and one sent, the last two are given as
// default arguments and must still pass their rules; with one declared and three sent, the second
// and third go to GiveExtra.
void RunVerbCall(VerbCall& call, std::span<const CommandArgument> arguments) {
    size_t index = 0;
    for (; call.IsAllowed() && !call.IsComplete(); ++index) {
        call.Give(index < arguments.size() ? arguments[index] : CommandArgument{});
    }
    for (; call.IsAllowed() && index < arguments.size(); ++index) call.GiveExtra(arguments[index]);
    if (call.IsAllowed()) call.Run();
}

void RunVerb(const ServerClient& client, const to_server::Command& command) {
    VerbCall call(client, command.verb, command.source);
    RunVerbCall(call, command.arguments);
}

// The client is the src of the call and its mob the usr.
void CallClientProc(const ServerClient& client, StringId name, std::span<const Value> arguments = {}) {
    CallProcByName(client.mob.Get(), kServerCall, name, client.AsValue(), arguments);
}

// Any value that is not one of the eight directions, zero included, calls Center.
StringId ProcOfDirection(uint32_t direction) {
    switch (direction) {
        case kNorth: return FixedName::kNorth;
        case kSouth: return FixedName::kSouth;
        case kEast: return FixedName::kEast;
        case kWest: return FixedName::kWest;
        case kNortheast: return FixedName::kNortheast;
        case kNorthwest: return FixedName::kNorthwest;
        case kSoutheast: return FixedName::kSoutheast;
        case kSouthwest: return FixedName::kSouthwest;
        default: return FixedName::kCenter;
    }
}

Value HoveredObject(const ServerClient& client) {
    return client.hoverArgs.empty() ? kNullValue : client.hoverArgs.front().Get();
}

/// Gives the arguments that these replace.
ValueArray ExchangeHoverArguments(ServerClient& client, std::span<const Value> arguments) {
    ValueArray former;
    for (const OwnedValue& argument : client.hoverArgs) former.Push(argument.Get());
    client.hoverArgs = std::vector<OwnedValue>(arguments.begin(), arguments.end());
    return former;
}

// Moving from A to B calls MouseExited with A's stored arguments, then MouseEntered with B's. A
// further report of B calls MouseMove, or MouseEntered again in worlds before 500, and leaves the
// stored arguments as they were on entry. A null object only exits. The hover state is changed
// before either proc runs.
void RunMouseOver(ServerClient& client, std::span<const Value> arguments) {
    const ClientTicket ticket(client);
    StringId name = WorldVersion() >= kMouseMoveSince ? FixedName::kMouseMove : FixedName::kMouseEntered;
    if (arguments[0] != HoveredObject(client)) {
        name = FixedName::kMouseEntered;
        ValueArray former = ExchangeHoverArguments(client, arguments);
        const RootedSpan rooted(former);
        if (!former.empty() && ValueIsTrue(former[0])) CallClientProc(client, FixedName::kMouseExited, former);
    }
    if (ticket.Find() && ValueIsTrue(arguments[0])) CallClientProc(client, name, arguments);
}

/// A drag hides the mouse's moves, so it enters the object that it is dropped on only now.
void EnterDropTarget(ServerClient& client, std::span<const Value> drop) {
    constexpr size_t kTargetLocationControlAndParams[] = {1, 3, 5, 6};
    if (WorldVersion() < kEnterAfterDropSince || drop.size() < 2) return;
    if (ValueIsFalse(drop[1]) || drop[1] == HoveredObject(client)) return;
    ValueArray entered;
    // Picks the target's half of the drop: of seven arguments, places 1, 3, 5 and 6 are passed on
    // in that order. A shorter drop gives only the places it has.
    for (const size_t place : kTargetLocationControlAndParams) {
        if (place < drop.size()) entered.Push(drop[place]);
    }
    ValueArray former = ExchangeHoverArguments(client, entered);
    const RootedSpan rootedFormer(former);
    const RootedSpan rootedEntered(entered);
    CallClientProc(client, FixedName::kMouseEntered, entered);
}

// The name can come straight from the client, so only the procs listed here can be called by it.
// The drop's own proc runs before the target is entered, and may have ended the connection by
// then.
void RunNamedMouseProc(ServerClient& client, StringId name, std::span<const Value> arguments) {
    constexpr StringId kNames[] = {FixedName::kClick,     FixedName::kDblClick,  FixedName::kMouseUp,
                                   FixedName::kMouseDown, FixedName::kMouseDrag, FixedName::kMouseDrop,
                                   FixedName::kMouseMove, FixedName::kMouseWheel};
    if (std::ranges::count(kNames, name) == 0) return;
    const ClientTicket ticket(client);
    CallClientProc(client, name, arguments);
    if (name == FixedName::kMouseDrop && ticket.Find()) EnterDropTarget(client, arguments);
}

/// The arguments begin with the object, but for a named proc, whose arguments are all given.
void RunMouseArguments(ServerClient& client, CommandKind kind, StringId procName, ValueArray& arguments) {
    // For every kind but kMouseProc the caller must have put the object first, even if null, as
    // arguments[0] is read unchecked. Click, DblClick and MouseDown are skipped for a null object,
    // while MouseUp is called regardless.
    const RootedSpan rooted(arguments);
    const auto callWithObject = [&](StringId name) {
        if (ValueIsTrue(arguments[0])) CallClientProc(client, name, arguments);
    };
    switch (kind) {
        case CommandKind::kClick: return callWithObject(FixedName::kClick);
        case CommandKind::kDblClick: return callWithObject(FixedName::kDblClick);
        case CommandKind::kMouseDown: return callWithObject(FixedName::kMouseDown);
        case CommandKind::kMouseUp: return CallClientProc(client, FixedName::kMouseUp, arguments);
        case CommandKind::kMouseOver: return RunMouseOver(client, arguments);
        case CommandKind::kMouseProc: return RunNamedMouseProc(client, procName, arguments);
        default: return;
    }
}

void RunMouseCommand(ServerClient& client, const to_server::Command& command) {
    const bool isNamed = command.kind == CommandKind::kMouseProc;
    ValueArray arguments;
    if (!isNamed) arguments.Push(ValueFromClientRef(client, command.source));
    for (const CommandArgument& argument : command.arguments) {
        if (isNamed || arguments.size() < kMostMouseArguments) {
            arguments.Push(ReadCommandArgument(client, argument, kNullValue).Get());
        }
    }
    RunMouseArguments(client, command.kind, command.verb, arguments);
}

}  // namespace

// What `command.verb` holds depends on the kind: a direction for moves, a proc's id for verbs and
// a proc's name for kMouseProc. Without a mob the command is dropped.
void RunClientCommand(ServerClient& client, const to_server::Command& command) {
    if (!client.GetMobRecord()) return;
    switch (command.kind) {
        case CommandKind::kMove:
        case CommandKind::kMoveAgain: return CallClientProc(client, ProcOfDirection(command.verb));
        case CommandKind::kVerb: return RunVerb(client, command);
        default: return RunMouseCommand(client, command);
    }
}

// An unknown verb gives the same empty list as one that declares no arguments.
std::vector<ArgumentRule> VerbArgumentRules(ProcId verb) {
    const Proc* record = GetProcRecord(verb);
    return record ? RulesOf(*record) : std::vector<ArgumentRule>();
}

// The source is a value the server already holds, but the arguments are still in the client's
// form, so they are read and checked as those of a sent command.
void RunVerbOnSource(const ServerClient& client, ProcId verb, Value source,
                     std::span<const CommandArgument> arguments) {
    if (!client.GetMobRecord()) return;
    VerbCall call(client, verb, source);
    RunVerbCall(call, arguments);
}

void RunVerbWithValues(const ServerClient& client, ProcId verb, Value source, std::span<const Value> arguments) {
    if (!client.GetMobRecord()) return;
    VerbCall call(client, verb, source);
    for (size_t index = 0; call.IsAllowed() && !call.IsComplete(); ++index) {
        // Missing values are given as null and must pass their rules too. Values beyond the
        // declared arguments are left out here, unlike in RunVerbCall.
        call.Give(index < arguments.size() ? arguments[index] : kNullValue);
    }
    if (call.IsAllowed()) call.Run();
}

void RunMouseAction(ServerClient& client, CommandKind kind, StringId procName, Value object,
                    std::span<const Value> arguments) {
    if (!client.GetMobRecord()) return;
    ValueArray values;
    // `object` is ignored for a named proc, whose arguments must already include it.
    if (kind != CommandKind::kMouseProc) values.Push(object);
    for (const Value argument : arguments) values.Push(argument);
    RunMouseArguments(client, kind, procName, values);
}

void RunTextLine(ServerClient& client, const to_server::TextLine& line) {
    std::string_view text = AsText(line.bytes);
    text = text.substr(0, text.find('\0'));
    // The line feed is tried first, so "look\r\n" loses both ends and becomes "look". At most one
    // of each is removed.
    for (const char lineEnd : {'\n', '\r'}) {
        if (text.ends_with(lineEnd)) text.remove_suffix(1);
    }
    const OwnedValue held(InternStringValue(WithoutTerminalControls(text)));
    CallClientProc(client, FixedName::kCommand, std::array{held.Get()});
}

// Matching a name can run script code, so callers must check the client again afterwards. A name
// that matches nothing gives null, and only kText goes through the filtered interning.
OwnedValue ReadCommandArgument(const ServerClient& client, const CommandArgument& argument, Value candidates) {
    switch (argument.kind) {
        case ArgumentKind::kObject: return OwnedValue(ValueFromClientRef(client, argument.object, candidates));
        case ArgumentKind::kNumber: return OwnedValue(MakeNumberValue(argument.number));
        case ArgumentKind::kText: return OwnedValue(MakeStringValue(InternStringFiltered(TypedText(argument))));
        case ArgumentKind::kRawText: return OwnedValue(InternStringValue(TypedText(argument)));
        case ArgumentKind::kName:
            return MatchObjectByText({argument.text, InputTypes::FromBits(argument.nameTypes), client.mob.Get()},
                                     candidates)
                .value;
    }
    return {};
}

void AnswerTypedName(ServerClient& client, std::string_view text, InputTypes types, Value candidates,
                     NamePurpose purpose) {
    const ClientTicket ticket(client);
    const RootedValue list(candidates);
    const TypedName name{text, types, client.mob.Get()};
    if (purpose == NamePurpose::kCompleting) {
        const std::vector<std::string> names = CollectCompletionNames(name, list.Get());
        if (ticket.Find()) SendToClient(client, to_client::Completions{{names.begin(), names.end()}});
        return;
    }
    // A name without a match is still answered, with a null value and the index that is left for a
    // search elsewhere.
    NameMatchResult match = MatchObjectByText(name, list.Get());
    const RootedValue found(std::move(match.value));
    if (!ticket.Find()) return;
    HoldClientValue(client, found.Get());
    SendToClient(client, to_client::LookupResult{EncodeObjectCode(found.Get()), match.remainingIndex});
}

void AnswerArgumentName(ServerClient& client, ProcId verb, ObjectCode source, std::span<const CommandArgument> earlier,
                        std::string_view text, NamePurpose purpose) {
    if (!GetProcRecord(verb)) return SendGoodbye(client.index, GoodbyeReason::kClosed);
    const ClientTicket ticket(client);
    VerbCall call(client, verb, source);
    const auto wantsMore = [&] { return call.IsAllowed() && !call.IsComplete(); };
    // The earlier arguments are taken again under their rules, since the list of the one being
    // typed may depend on them. If one fails, or none is left to type, the answer is still sent,
    // but with no types and no candidates.
    for (size_t index = 0; index < earlier.size() && wantsMore(); ++index) call.Give(earlier[index]);

    const InputTypes types = wantsMore() ? call.NextRule().types : InputTypes();
    const RootedValue candidates(wantsMore() ? call.NextCandidates(text, purpose) : OwnedValue());
    if (ticket.Find()) AnswerTypedName(client, text, types, candidates.Get(), purpose);
}

}  // namespace orvak::server
