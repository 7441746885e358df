// What the front end asks of the command road: the client script, the stat and verb panels, the verb lists, the help
// of a typed line and the words that name objects.

#include "api/zalk_client.h"
#include "client/commands/client_script.h"
#include "client/commands/cmd_parser.h"
#include "client/commands/command_questions.h"
#include "client/commands/command_tables.h"
#include "client/world/cid_queries.h"
#include "client/zalk_client_core.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {

namespace {

/// Names and categories of the listed verbs, as many as the arrays hold.
uint16_t CopyVerbList(client::ZalkClientCore& core, const std::vector<Cid>& listed, std::span<std::string> names,
                      std::span<std::string> categories) {
    // The longer array sets the limit, so a caller may pass an empty span for the part it does not
    // want. With 10 names and no categories, up to 10 verbs are copied.
    const size_t room = std::max(names.size(), categories.size());
    uint16_t copied = 0;
    for (client::NamedCommand& verb : client::ListCidNames(core, listed)) {
        // The second test stops the 16-bit count before it could wrap to 0.
        if (copied == room || copied == UINT16_MAX) break;
        if (copied < names.size()) names[copied] = std::move(verb.name);
        if (copied < categories.size()) categories[copied] = std::move(verb.category);
        ++copied;
    }
    return copied;
}

/// The text, its open quote closed, ending with a space.
std::string ClosedText(std::string_view text) {
    std::string closed(text);
    std::string_view rest = text;
    while (!rest.empty()) {
        const CommandWord word = FirstCommandWord(rest);
        rest = SkipCommandWordAndSpace(rest);
        const char first = word.text.empty() ? 0 : word.text.front();
        // Only the last word can need a quote, and it gets the same kind that opened it: say "hi
        // becomes say "hi" with a space after it. An unquoted last word just gets the space below.
        if (rest.empty() && !word.isClosed && (first == '"' || first == '\'')) {
            closed += first;
            closed += ' ';
        }
    }
    // Empty text stays empty, so the first argument does not begin with a stray space.
    if (!closed.empty() && closed.back() != ' ') closed += ' ';
    return closed;
}

}  // namespace

std::optional<std::string> ZalkClient::GenAddArgText(std::string_view text, Cid object) const {
    TraceCheckpoint();
    if (!PlayingPromptIsOn()) return std::nullopt;
    const int64_t index = client::GetArgumentIndexForCid(*core, text, object, false);
    if (index < 0) return std::nullopt;
    std::string added = ClosedText(text);
    // A null object has no name to look up, so a fixed word stands for it and the index found
    // above is not used.
    if (object.IsNull()) return StrCat(added, "null.65535 ");
    added += EscapeCommandWord(client::ClientGetCidName(core->world, object));
    // The index follows the escaped name after a dot: 0 adds nothing, 2 adds ".2" and 65536 adds
    // ".0x10000".
    if (index > 0xFFFF) {
        added += StrFormat(".0x%x", static_cast<uint32_t>(index));
    } else if (index != 0) {
        added += StrFormat(".%u", static_cast<uint32_t>(index));
    }
    return StrCat(added, " ");
}

std::optional<std::string> ZalkClient::GetHelpStr(std::string_view text) {
    TraceCheckpoint();
    if (!PlayingPromptIsOn()) return std::nullopt;
    // Console commands that begin with a dot get no help text, even while the playing prompt is
    // on.
    if (text.starts_with('.') && client::FindCommandInTable(text, client::kConsoleCommands, true)) return std::nullopt;
    return client::GetCommandHelp(*core, text);
}

void ZalkClient::LoadDefaultScript(std::string_view name) {
    TraceCheckpoint();
    const std::string path = GetConfigFile(name);
    if (path.empty() || !IsFile(path)) return;
    // A replacing load: definitions of level 0 make way for those of this file, while those of
    // additional scripts stay. The returned URL is dropped.
    client::LoadClientScript(*core, path.c_str(), {}, true);
}

bool ZalkClient::ExecMacro(std::string_view text) {
    TraceCheckpoint();
    // True means that a macro was found and handed to the parser, not that it has already run.
    return client::ExecMacroText(*core, text);
}

Cid ZalkClient::GetPlayerCid() const {
    return core->stats.GetPlayerCid();
}

KWStatRecord* ZalkClient::GetStats() {
    TraceCheckpoint();
    // The buttons are refreshed first, because the caller gets a pointer to the live record and
    // not a copy.
    core->stats.RefreshStatButtons();
    return &core->stats;
}

void ZalkClient::SetCurStatPanel(uint16_t index) {
    TraceCheckpoint();
    core->stats.SetCurStatPanel(index);
}

void ZalkClient::SetCurStatCid(Cid object) {
    TraceCheckpoint();
    core->stats.SetCurStatCid(object);
}

void ZalkClient::SetFrontendStatsAreVisible(bool visible) {
    core->stats.SetFrontendStatsAreVisible(visible);
}

void ZalkClient::SetFrontendVerbsAreVisible(bool visible) {
    core->stats.SetFrontendVerbsAreVisible(visible);
}

uint16_t ZalkClient::GetVerbList(Cid object, std::span<std::string> names, std::span<std::string> categories) {
    TraceCheckpoint();
    // The result counts the verbs copied, which can exceed the length of the shorter array. Array
    // entries past the count keep what they held.
    return CopyVerbList(*core, client::ListVerbsForCid(*core, object), names, categories);
}

uint16_t ZalkClient::GetPlayerVerbList(std::span<std::string> names, std::span<std::string> categories) {
    TraceCheckpoint();
    return CopyVerbList(*core, client::ListPlayerVerbs(*core), names, categories);
}

uint16_t ZalkClient::GetPrivateVerbList(std::span<std::string> names, std::span<std::string> categories) {
    TraceCheckpoint();
    return CopyVerbList(*core, client::ListPrivateVerbs(*core), names, categories);
}

}  // namespace orvak
