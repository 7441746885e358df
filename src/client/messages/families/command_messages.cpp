// The messages of the command road: the world's completions of a typed word, its stat panels and its client script.

#include <string>
#include <vector>

#include "client/commands/client_script.h"
#include "client/messages/atom_reading.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "client/zalk_client_core.h"
#include "net/protocol/map_messages.h"
#include "net/protocol/to_client.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/text_codes.h"

namespace orvak::client {
namespace {

void HandleCompletions(ZalkClientCore& client, const NetMsg& message) {
    const std::optional<to_client::Completions> completions = ReadMessage<to_client::Completions>(client, message);
    if (!completions) return;
    std::vector<std::string> names;
    for (const std::string_view name : completions->names) names.push_back(WithoutTextCodes(name));
    // The views are made once all names are in, since the vector may move its strings as it grows
    // and leave earlier views dangling.
    const std::vector<std::string_view> views(names.begin(), names.end());
    if (!client.parsers.AnswerCompletion(views)) InternalBugPrinter("Received unexpected expansion list\n");
}

/// A line's value: its text, or the object that it shows.
struct LineValue {
    // Holds text just when object is kLiteralText; for other kinds it is empty.
    std::optional<std::string> text;
    Cid object;
};

LineValue ReadLineValue(ZalkClientCore& client, const to_client::ShownValue<>& shown) {
    std::string text;
    const Cid object = ReadShownValue(client, shown, &text);
    // ReadShownValue fills text for a kText value. That becomes kLiteralText with index 0, as the
    // text itself travels beside it in the result.
    if (object.kind == CidKind::kText) return {WithoutTextCodes(text), {CidKind::kLiteralText, 0}};
    return {std::nullopt, object};
}

void HandleStatPanels(ZalkClientCore& client, const NetMsg& message) {
    using to_client::StatPanels;
    const std::optional<StatPanels> panels = ReadMessage<StatPanels>(client, message);
    if (!panels) return;
    KWStat& stats = client.stats;
    // The bits of fields tell which parts to take. The object and the panels are taken even when
    // the serial turns out to be stale; the shown panel, the location and the lines wait for that
    // test.
    if (panels->fields & StatPanels::kObject) {
        // The lines shown were the last object's.
        stats.CurStatPanelIs(static_cast<uint16_t>(stats.currentPanel));
        stats.StatCidIs(ReadLineValue(client, panels->object).object);
    }
    if (panels->fields & StatPanels::kPanels) {
        // The name is kept before the panels are freed, because the same panel can have another
        // index in the new list. RestoreCurrentPanel gets the name, or nothing if there was none.
        const std::optional<std::string> kept = stats.GetCurrentPanelName();
        stats.FreeStatPanels();
        const auto count = static_cast<uint16_t>(panels->panels.size());
        // Each panel goes in with its place and the total: of 2 panels, the first is added with 0
        // and 2, the second with 1 and 2.
        for (uint16_t at = 0; at < count; ++at) stats.AddStatPanel(WithoutTextCodes(panels->panels[at]), at, count);
        stats.RestoreCurrentPanel(kept);
    }
    // An answer for a panel that the player has left since changes nothing more.
    if (!stats.StartStatUpdate(panels->serial)) return;
    if (panels->fields & StatPanels::kShownPanel) stats.CurStatPanelIs(panels->shownPanel);
    if (panels->fields & StatPanels::kLocation) stats.StatLocIs(ReadLineValue(client, panels->location).object);
    for (const to_client::StatLine& line : panels->changed) {
        const LineValue value = ReadLineValue(client, line.value);
        stats.AddStat(WithoutTextCodes(line.name), value.text, value.object, line.position);
    }
    // Removals follow the changes, so a position named in both lists is set and then deleted.
    for (const uint16_t removed : panels->removed) stats.DelStat(removed);
    stats.RefreshStats();
    // Each path past StartStatUpdate reaches this line; a return added in between would leave the
    // update open.
    stats.StopStatUpdate();
}

void HandleClientScripts(ZalkClientCore& client, const NetMsg& message) {
    const std::optional<to_client::ClientScripts> scripts = ReadMessage<to_client::ClientScripts>(client, message);
    if (!scripts) return;
    // What a world sends may name no file of this machine.
    LoadClientScript(client, nullptr, scripts->value, false, ScriptFileAccess::kNone);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kCompletion, HandleCompletions},
    {MessageType::kStats, HandleStatPanels},
    {MessageType::kClientScripts, HandleClientScripts},
};

}  // namespace

extern const MessageFamily kCommandMessages = kRows;

}  // namespace orvak::client
