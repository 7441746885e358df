// Lines typed while playing. The built-in verbs are found here; the world's own verbs need the command parser, which
// this client does not have yet, so a line that names none of the built-in verbs says so.

#include <vector>

#include "client/console/command_record.h"
#include "client/console/command_tables.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/game_text/command_words.h"

namespace orvak::client {
namespace {

/// The built-in verbs that the line may name, in code order.
std::vector<uint32_t> CollectBuiltinVerbs(std::string_view line, PromptState state, bool skipBuiltins) {
    std::vector<uint32_t> found;
    if (skipBuiltins) return found;
    const bool telnetLike = state == PromptState::kTelnet || state == PromptState::kIrc;
    if (state != PromptState::kPlaying && !telnetLike) return found;
    for (uint32_t code = 0; code < std::size(kBuiltinVerbs); ++code) {
        if (telnetLike && code < static_cast<uint32_t>(BuiltinVerb::kMouseOver)) continue;
        const std::string_view name = kBuiltinVerbs[code].name;
        if (name.starts_with('.') && !line.starts_with('.')) continue;
        if (TextHasNameAt(line, name)) found.push_back(code);
    }
    return found;
}

}  // namespace

bool ZalkClientCore::ParseTypedCommand(std::string_view line, bool echo, bool promptOptional, bool skipBuiltins) {
    static_cast<void>(promptOptional);
    const PromptState state = console.State();
    const std::vector<uint32_t> builtins = CollectBuiltinVerbs(line, state, skipBuiltins);
    if (!builtins.empty()) {
        const CommandRecord record{.candidate = {CidKind::kClientCommand, builtins.front()}};
        console.ExecuteCommandRecord(line, &record, echo);
        return true;
    }
    const bool rawText = state == PromptState::kTelnet || state == PromptState::kIrc ||
                         (state == PromptState::kPlaying && console.rawText);
    if (rawText) {
        const CommandRecord record{.candidate = {kRawTextCandidate, 0}};
        console.ExecuteCommandRecord(line, &record, echo);
        return true;
    }
    if (line.empty()) return true;
    ClientPrintf("The world's own commands are not understood by this client yet: %s\n", std::string(line).c_str());
    return false;
}

}  // namespace orvak::client
