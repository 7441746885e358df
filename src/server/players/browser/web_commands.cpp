#include "server/players/browser/web_commands.h"

#include <charconv>
#include <optional>
#include <vector>

#include "net/protocol/to_client.h"
#include "server/model/tables/values/strings.h"
#include "server/players/client_sending.h"
#include "server/players/client_table.h"
#include "server/players/commands/client_values.h"
#include "server/players/commands/verb_commands.h"
#include "server/procs/proc_lookup.h"
#include "utils/game_text/command_words.h"

namespace orvak::server {
namespace {

constexpr InputTypes kOpenTextTypes{InputType::kText, InputType::kMessage, InputType::kPassword, InputType::kColor};
constexpr InputTypes kObjectTypes{InputType::kMob, InputType::kObj, InputType::kTurf, InputType::kArea,
                                  InputType::kAnything};
constexpr std::string_view kLineEnds = "\r\n";

struct FoundVerb {
    ProcId verb = kNoId;
    Value source = kNullValue;
};

/// The verb of that name that the player's own client, or else its mob, offers and lets it use.
std::optional<FoundVerb> FindTypedVerb(const ServerClient& client, std::string_view word) {
    const StringId name = FindStringId(word);
    if (name == kNoId) return std::nullopt;
    for (const Value source : {client.AsValue(), client.mob.Get()}) {
        if (!CanHaveProcs(source)) continue;
        const ProcId verb = FindProcByName(CallFlag::kVerbs, name, 0, source);
        const Proc* record = GetProcRecord(verb);
        if (record && CanUseVerbSource(client, source, *record)) return FoundVerb{verb, source};
    }
    return std::nullopt;
}

/// Texts that the arguments point into, which must outlive them.
using ArgumentTexts = std::vector<std::string>;

/// The argument that the next words give for the rule, and what of the line is left after it; none when the rule
/// wants an argument that the line does not hold.
std::optional<CommandArgument> ReadArgument(const ArgumentRule& rule, std::string_view& rest, ArgumentTexts& texts) {
    const InputTypes types = rule.types.Without({InputType::kNull});
    if (rest.empty()) {
        if (rule.types.Has(InputType::kNull)) return CommandArgument{};
        return std::nullopt;
    }
    const CommandWord word = FirstCommandWord(rest);
    const auto takeWord = [&] {
        texts.push_back(UnquoteCommandWord(word.text));
        rest = SkipCommandWordAndSpace(rest);
        return std::string_view(texts.back());
    };
    if (types == InputTypes{InputType::kCommandText}) {
        const CommandArgument whole{.kind = ArgumentKind::kRawText, .text = rest};
        rest = {};
        return whole;
    }
    if (types.Has(kOpenTextTypes)) {
        // A quoted text is one word; an unquoted one is the rest of the line.
        if (rest.starts_with('"')) return CommandArgument{.kind = ArgumentKind::kText, .text = takeWord()};
        const CommandArgument whole{.kind = ArgumentKind::kText, .text = rest};
        rest = {};
        return whole;
    }
    if (types.Has(InputType::kNum)) {
        float number = 0;
        const auto [end, error] = std::from_chars(word.text.data(), word.text.data() + word.text.size(), number);
        if (error == std::errc() && end == word.text.data() + word.text.size()) {
            rest = SkipCommandWordAndSpace(rest);
            return CommandArgument{.kind = ArgumentKind::kNumber, .number = number};
        }
    }
    if (types.Has(kObjectTypes)) {
        const uint16_t nameTypes = static_cast<uint16_t>(rule.types.Bits());
        return CommandArgument{.kind = ArgumentKind::kName, .text = takeWord(), .nameTypes = nameTypes};
    }
    return CommandArgument{.kind = ArgumentKind::kText, .text = takeWord()};
}

/// Asking the player for an argument that the line leaves out is not there yet, and the player is told so.
void SayArgumentMissing(ServerClient& client) {
    SendToClient(client, to_client::Text{"The command needs more than was typed; browsers are not yet asked for the "
                                         "rest.\n"});
}

void RunWebCommandLine(ServerClient& client, std::string_view line) {
    const CommandWord first = FirstCommandWord(line);
    const std::optional<FoundVerb> found = FindTypedVerb(client, UnquoteCommandWord(first.text));
    if (!found) return;
    std::string_view rest = SkipCommandWordAndSpace(line);
    ArgumentTexts texts;
    texts.reserve(VerbArgumentRules(found->verb).size());
    std::vector<CommandArgument> arguments;
    for (const ArgumentRule& rule : VerbArgumentRules(found->verb)) {
        std::optional<CommandArgument> argument = ReadArgument(rule, rest, texts);
        if (!argument) return SayArgumentMissing(client);
        arguments.push_back(*argument);
    }
    RunVerbOnSource(client, found->verb, found->source, arguments);
}

}  // namespace

void RunWebCommandText(ServerClient& client, std::string_view text) {
    const ClientTicket ticket(client);
    text = text.substr(0, text.find('\0'));
    while (!text.empty()) {
        const size_t end = std::min(text.find_first_of(kLineEnds), text.size());
        const std::string line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty()) continue;
        ServerClient* alive = ticket.Find();
        if (!alive) return;
        RunWebCommandLine(*alive, line);
    }
}

}  // namespace orvak::server
