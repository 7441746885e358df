// The executor: a chosen command becomes a message for the world, or the console does it itself.

#include "client/commands/client_script.h"
#include "client/commands/command_queue.h"
#include "client/commands/command_record.h"
#include "client/commands/command_tables.h"
#include "client/commands/mouse_commands.h"
#include "client/commands/movement.h"
#include "client/console/console.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

constexpr uint16_t kVerbCode = 2;
/// A verb whose record carries this flag passes the pacing.
constexpr uint32_t kExemptVerbFlag = 0x200;

// File and plain text both carry their text, so the argument type alone tells an upload from
// words.
CommandArg ToCommandArg(const CommandValue& value) {
    switch (value.kind) {
        case ValueKind::kObject: return {.type = CommandArgType::kObject, .ref = value.object};
        case ValueKind::kNumber: return {.type = CommandArgType::kNumber, .number = value.number};
        case ValueKind::kText: return {.type = CommandArgType::kText, .text = value.text};
        case ValueKind::kFile: return {.type = CommandArgType::kUpload, .text = value.text};
        case ValueKind::kResolve: return {.type = CommandArgType::kResolve, .ref = value.object, .text = value.text};
        case ValueKind::kNone: return {.type = CommandArgType::kNull};
    }
    // Reached only by a kind outside the enumerators, since each case above returns.
    return {};
}

/// ".script": loads the file that its argument names into the client script.
void RunScriptVerb(ZalkClientCore& client, const CommandRecord& record) {
    if (record.values.empty() || record.values.front().text.empty()) return;
    LoadClientScript(client, record.values.front().text.c_str(), {}, false);
}

/// The player's power that a built-in verb uses; none for the names of console commands, which the console runs.
std::optional<PlayerPower> BuiltinVerbPower(BuiltinVerb verb) {
    switch (verb) {
        case BuiltinVerb::kLogout: return PlayerPower::kLogout;
        case BuiltinVerb::kHistory: return PlayerPower::kHistory;
        case BuiltinVerb::kHost: return PlayerPower::kHost;
        case BuiltinVerb::kScript: return PlayerPower::kScript;
        case BuiltinVerb::kWalk: return PlayerPower::kWalk;
        default: break;
    }
    const auto code = static_cast<int>(verb);
    // Relies on the directions standing together in BuiltinVerb from kNorth to kCenter.
    // ExecuteCommandRecord tests the same range, so a direction added outside it would neither
    // need kMove nor move the player.
    if (code >= static_cast<int>(BuiltinVerb::kNorth) && code <= static_cast<int>(BuiltinVerb::kCenter)) {
        return PlayerPower::kMove;
    }
    if (IsMouseVerb(verb)) return PlayerPower::kMouse;
    return std::nullopt;
}

/// The player's power that an argument of a command uses.
PlayerPower ArgumentPower(const CommandValue& value) {
    if (value.kind == ValueKind::kFile) return PlayerPower::kFileArgument;
    if (value.kind == ValueKind::kObject && value.object.kind == CidKind::kLocalKey) return PlayerPower::kKeyArgument;
    // Numbers, values to resolve, empty values and objects that are not local keys fall under the
    // text power as well.
    return PlayerPower::kTextArgument;
}

/// ".host": the texts that it was given, in order.
std::vector<std::string> TextValues(const CommandRecord& record) {
    std::vector<std::string> texts;
    for (const CommandValue& value : record.values) {
        // Values of other kinds are left out, so a text's place in the result can differ from its
        // place in the record.
        if (value.kind == ValueKind::kText) texts.push_back(value.text);
    }
    return texts;
}

}  // namespace

// Cases that carry out the command themselves return. Those that fill the header for a message to
// the world break out of the switch and reach the single send at the end. Without a record the
// line is at most echoed.
void Console::ExecuteCommandRecord(std::string_view text, const CommandRecord* record, bool echo) {
    CommandHeader header;
    std::vector<CommandArg> args;
    bool exempt = false;
    // Echoed before the checks, so the line appears even when the command is then refused or held
    // back for a question.
    if (echo) EchoCommandLine(text);
    if (!record) return;
    // False means that the command ends here, either refused or passed on to a question for the
    // player.
    if (!ArgumentsMayGo(text, *record)) return;

    // Switching on the plain number lets the labels mix the enumerators of CidKind with the
    // separate candidate constants for prompts and raw text.
    switch (static_cast<uint8_t>(record->candidate.kind)) {
        case static_cast<uint8_t>(CidKind::kVerb): {
            header.code = kVerbCode;
            header.id = record->candidate.index;
            header.source = record->source;
            for (const CommandValue& value : record->values) args.push_back(ToCommandArg(value));
            // The flag comes from the world's verb, and SendVerbCommand receives it along with the
            // arguments.
            exempt = (client.VerbFlags(record->candidate.index) & kExemptVerbFlag) != 0;
            break;
        }
        case static_cast<uint8_t>(kInputPromptCandidate):
            // For a prompt, the candidate's index is the prompt's id. The reply goes out under
            // that id before the prompt is removed.
            SendPromptReply(*record);
            RemoveServerPrompt(record->candidate.index);
            return;
        case static_cast<uint8_t>(CidKind::kAlias):
        case static_cast<uint8_t>(CidKind::kMacro): RunScriptDefinition(client, *record); return;
        case static_cast<uint8_t>(kRawTextCandidate): {
            std::string_view line = text;
            // Only one leading quote is taken off: "hello typed with an opening quote is sent as
            // hello, and a second quote would be sent with the text.
            if (line.starts_with('"')) line.remove_prefix(1);
            client.connection.SendTextLine(line);
            return;
        }
        case static_cast<uint8_t>(CidKind::kClientCommand): {
            const auto verb = static_cast<BuiltinVerb>(record->candidate.index);
            // A verb without a power skips the permission check. Those are the names of console
            // commands, which have no effect in the code below.
            if (const std::optional<PlayerPower> power = BuiltinVerbPower(verb);
                power && !WorldMay(client, *power, text)) {
                return;
            }
            switch (verb) {
                case BuiltinVerb::kLogout:
                    // The key is given up even when there is no connection; only the closing
                    // depends on one.
                    client.hub->JoinKey(std::nullopt);
                    if (client.connection.IsConnected()) client.connection.CloseGameConnection();
                    return;
                case BuiltinVerb::kHistory: PrintHistory(); return;
                case BuiltinVerb::kHost: client.hosting.HostOwnWorld(TextValues(*record)); return;
                case BuiltinVerb::kScript: RunScriptVerb(client, *record); return;
                case BuiltinVerb::kWalk: walk = !walk; return;
                default: break;
            }
            const auto code = static_cast<int>(verb);
            if (code >= static_cast<int>(BuiltinVerb::kNorth) && code <= static_cast<int>(BuiltinVerb::kCenter)) {
                // Movement is dropped while the prompt is in its telnet or IRC state, before a
                // header is filled.
                if (state == PromptState::kTelnet || state == PromptState::kIrc) return;
                FillMoveCommand(client, verb, header);
                break;
            }
            if (IsMouseVerb(verb)) {
                // False means there is nothing to send. Otherwise the call may have filled the
                // arguments and the pacing exemption as well as the header, and all three are used
                // by the send below.
                if (!FillMouseCommand(client, verb, *record, header, args, exempt)) return;
                break;
            }
            // Verbs not handled above end here without a message.
            return;
        }
        default: return;
    }
    // A header still at kNothing sends nothing, so a helper that leaves it unfilled cancels the
    // command. The arguments can be moved because this is their last use.
    if (header.code != CommandHeader::kNothing) client.commands.SendVerbCommand(header, std::move(args), exempt);
}

void Console::SendPromptReply(const CommandRecord& record) {
    // A prompt takes one answer at most. With no value a default argument is sent, so an empty
    // answer still reaches the world as a reply.
    if (record.values.size() > 1) {
        InternalBugPrinter("%hu prompt arguments!\n", static_cast<uint16_t>(record.values.size()));
        return;
    }
    client.commands.SendReplyCommand(record.values.empty() ? CommandArg{} : ToCommandArg(record.values.front()),
                                     record.candidate.index);
}

bool Console::ArgumentsMayGo(std::string_view text, const CommandRecord& record) {
    const auto kind = record.candidate.kind;
    // Other kinds pass without a look at their arguments. Built-in verbs are checked by their own
    // power in ExecuteCommandRecord.
    if (kind != CidKind::kVerb && kind != kInputPromptCandidate) return true;
    bool asks = false;
    for (const CommandValue& value : record.values) {
        const PlayerPower power = ArgumentPower(value);
        switch (RuleNow(client, power)) {
            case WorldsWordRule::kMay: break;
            case WorldsWordRule::kAsksThePlayer: asks = true; break;
            // A forbidden argument ends the check at once, even after one that asks: a file that
            // needs a question followed by a forbidden text is refused with no question put. The
            // result of WorldMay is ignored because the rule is already known.
            case WorldsWordRule::kMayNot: static_cast<void>(WorldMay(client, power, value.text)); return false;
        }
    }
    if (!asks) return true;
    // Reached only when no argument is forbidden, so one call covers all those that need asking.
    // The false below keeps the caller from sending the command now.
    AskBeforeSendingFiles(text, record);
    return false;
}

}  // namespace orvak::client
