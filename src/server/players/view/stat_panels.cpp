/*
 * Runs a client's `Stat` proc, gathers the panels and lines that it gives and sends them.
 * `RefreshStats` empties what was gathered and calls the proc; while it runs, `SelectStatPanel`
 * and `AddClientStat` fill the client's stats, and `StatRefreshDone` sends them when it has
 * returned. A native client is sent the difference from `stats.sent`, which mirrors what it has
 * been told, and has lines gathered for its shown panel alone. A web client gets all its panels
 * whole.
 */
#include "server/players/view/stat_panels.h"

#include <algorithm>
#include <string>

#include "net/protocol/panel_messages.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_pool.h"
#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/browser/web_definitions.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/map_output.h"
#include "server/players/output/output.h"
#include "server/players/output/shown_values.h"
#include "server/players/view/shown_objects.h"
#include "server/procs/proc_calls.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

/// Messages count them in 16 bits.
constexpr size_t kMostEntries = 0xFFFF;

bool IsListed(const ClientStats& stats, Value panel) {
    return std::ranges::count(stats.panels, panel, &OwnedValue::Get) > 0;
}

/// The limit, as the reports of it print it.
constexpr auto kMostEntriesShown = static_cast<unsigned short>(kMostEntries);

/// Says once in a run of the server that a client's stats reached the limit of the messages.
void ReportLimitOnce(bool& reported, const std::string& report) {
    // The flag belongs to the caller, so the limit on panels and the limit on lines are each
    // reported once.
    if (std::exchange(reported, true)) return;
    InternalDebugPrinter("%s", report.c_str());
}

// A panel that is already listed is settled before the limit is looked at, so naming it again in a
// full list reports nothing. The 65535th panel still fits, and the next is dropped.
void ListPanel(ClientStats& stats, Value panel) {
    static bool reported = false;
    if (IsListed(stats, panel)) return;
    if (stats.panels.size() >= kMostEntries)
        return ReportLimitOnce(reported,
                               StrFormat("Maximum number of stat panels exceeded (%hu)\n", kMostEntriesShown));
    stats.panels.emplace_back(panel);
}

// Lines are not checked for duplicates: two with the same name are two lines, each at its own
// place.
void AddLine(ClientStats& stats, Value name, Value value) {
    static bool reported = false;
    if (stats.lines.size() >= kMostEntries)
        return ReportLimitOnce(reported, StrFormat("Maximum number of stats exceeded (%hu)\n", kMostEntriesShown));
    stats.lines.push_back({OwnedValue(name), OwnedValue(value)});
}

/// The objects in them are released only when nothing can reach the lines any more.
void ClearLines(ClientStats& stats) {
    ValueArray values;
    for (const ClientStats::Line& line : stats.lines) values.Push(line.value.Get());
    stats.lines.clear();
    ReleaseDetachedValues(values);
}

// Declared ahead because the refresh and its completion call each other.
void RefreshStats(ServerClient& client, bool maySwitchPanel);

/// Makes known the appearances that a shown value names, however deep.
template <int kDepthLeft>
void MakeShownKnown(ServerClient& client, const to_client::ShownValue<kDepthLeft>& shown) {
    // The depth is part of the type, so the recursion ends when compiled: at 0 there is no step
    // into items.
    MakeAppearanceKnown(client, shown.appearance);
    if constexpr (kDepthLeft > 0) {
        for (const auto& item : shown.items) MakeShownKnown(client, item);
    }
}

// The value is cut to what the client can read before its appearances are made known, so that they
// are those of the value as it goes out. `texts` is the caller's, and must last until the message
// has been sent.
to_client::ShownValue<> ShowStatValue(ServerClient& client, Value value, ValueArray& texts) {
    to_client::ShownValue<> shown = DescribeValue(value, texts);
    if (!ReadsShownLists(client)) FitShownValueForOlderClients(shown);
    MakeShownKnown(client, shown);
    return shown;
}

// Values that are no atoms have no look of their own here. The result is kept with a sent line, so
// an atom whose look has changed is sent again though the line still holds the same value.
AppearanceId ShownAppearance(Value value) {
    return IsAtomTag(value.tag) ? GetShownAppearanceId(value) : kNoId;
}

// A browser is sent every panel, not only the shown one: its lines are gathered panel by panel and go as one message
// when `Stat` has returned.

constexpr std::string_view kDefaultWebPanel = "Stats";

/// Makes the panel of that name the one that lines go to, adding it after the others when it is new.
void SelectWebPanel(WebClientState& state, StringId panel) {
    const std::string_view name = panel == kNoId ? kDefaultWebPanel : StringText(panel);
    const auto found = std::ranges::find(state.builtPanels, name, &WebClientState::StatPanel::name);
    // For a new name this is the number of panels, which becomes its index once it is added: with
    // two panels, the third gets 2. When the list is full nothing is added, the index stays past
    // the end, and `AddWebRow` drops the rows.
    state.builtPanel = static_cast<size_t>(found - state.builtPanels.begin());
    if (found == state.builtPanels.end() && state.builtPanels.size() < kMostEntries) {
        state.builtPanels.push_back({std::string(name), {}});
    }
}

/// A row of name, value and the suffix that the value's appearance gives it.
void AddWebRow(WebClientState& state, Value name, Value value) {
    if (state.builtPanel >= state.builtPanels.size()) return;
    auto& rows = state.builtPanels[state.builtPanel].rows;
    if (rows.size() >= kMostEntries) return;
    // A datum is shown as its text. This comes before the appearance is looked up, so such a row
    // has no suffix.
    if (value.Is(ValueTag::kDatum)) value = MakeStringValue(ValueToStringId(value));
    const PooledAppearance* appearance = GetAppearance(ShownAppearance(value));
    const Value suffix = appearance && appearance->suffix != kNoId ? MakeStringValue(appearance->suffix) : kNullValue;
    rows.push_back({OwnedValue(name), OwnedValue(value), OwnedValue(suffix)});
}

void AddWebStat(WebClientState& state, StringId panel, StringId name, Value value) {
    SelectWebPanel(state, panel);
    // A list is spread over several rows when it comes without a name; with a name it is one row
    // like any other value.
    if (name != kNoId || !IsListTag(value.tag)) {
        return AddWebRow(state, name == kNoId ? kNullValue : MakeStringValue(name), value);
    }
    const ListRecord* list = GetList(value);
    for (const Value item : ItemsOf(value)) {
        // Just text items are looked up for an associated value. A list of "hp" = 5 and "idle"
        // gives a row named "hp" with 5, then a row without a name that shows "idle".
        const Value associated = list && item.IsString() ? GetListAssociation(*list, item) : kNullValue;
        associated.IsNull() ? AddWebRow(state, kNullValue, item) : AddWebRow(state, item, associated);
    }
}

/// Message 106: what changed since the client's last one. Lines are told apart by their place in the panel.
void SendStatList(ServerClient& client) {
    // `sent` is brought up to date along with the message, so that afterwards it describes what
    // the client holds. A client that has been sent nothing yet is told the object and the panels
    // whatever they are.
    ClientStats& stats = client.stats;
    ClientStats::Sent& sent = stats.sent;
    to_client::StatPanels message{.peer = {client.clientVersion, client.clientBuild}, .serial = stats.panelSerial};
    ValueArray texts;

    const bool objectChanged = !sent.any || sent.isObjectStale || sent.object.Get() != stats.object.Get();
    const Value location = GetValueLoc(stats.object.Get());
    const bool panelsChanged =
        !sent.any || !std::ranges::equal(sent.panels, stats.panels, {}, &OwnedValue::Get, &OwnedValue::Get);
    bool selectionDue = panelsChanged || sent.shownPanel.Get() != stats.shownPanel.Get();
    // With a new object and no panels there is nothing to choose from. `sent` keeps the former
    // choice, so a different one is still found due at a later pass.
    if (objectChanged && stats.panels.empty()) selectionDue = false;
    if (objectChanged) {
        message.fields |= message.kObject;
        message.object = ShowStatValue(client, stats.object.Get(), texts);
        sent.object = stats.object;
        sent.isObjectStale = false;
    }
    if (panelsChanged) {
        message.fields |= message.kPanels;
        for (const OwnedValue& panel : stats.panels)
            message.panels.push_back(StringText(IdIfType(panel.Get(), ValueTag::kString)));
        sent.panels = stats.panels;
    }
    if (selectionDue) {
        message.fields |= message.kShownPanel;
        const auto shown = std::ranges::find(stats.panels, stats.shownPanel.Get(), &OwnedValue::Get);
        // A shown panel that is not in the list, such as the verbs, goes as the number of panels,
        // one past the last index. The limit on panels keeps that within 16 bits.
        message.shownPanel = static_cast<uint16_t>(shown - stats.panels.begin());
        sent.shownPanel = stats.shownPanel;
    }
    if (sent.isLocationStale || sent.location.Get() != location) {
        message.fields |= message.kLocation;
        message.location = ShowStatValue(client, location, texts);
        sent.location = OwnedValue(location);
        sent.isLocationStale = false;
    }

    // A new stat object starts the client's lines afresh, so the lines that went are not told.
    const bool hadObject = sent.any && objectChanged;
    if (hadObject && sent.lines.size() > stats.lines.size()) {
        InternalDebugPrinter("Garbage in the server stat list (%hu)\n",
                             static_cast<unsigned short>(sent.lines.size() - stats.lines.size()));
    }
    // The client drops its lines when it hears of another stat object or shown panel: each line is news to it then.
    if (message.fields & (message.kObject | message.kShownPanel)) sent.lines.clear();

    for (size_t index = 0; index < stats.lines.size(); ++index) {
        const ClientStats::Line& line = stats.lines[index];
        const AppearanceId appearance = ShownAppearance(line.value.Get());
        if (index < sent.lines.size()) {
            const ClientStats::Sent::Line& before = sent.lines[index];
            if (!before.isStale && before.name.Get() == line.name.Get() && before.value.Get() == line.value.Get() &&
                before.appearance == appearance) {
                continue;
            }
            sent.lines[index] = {line.name, line.value, appearance};
        } else {
            sent.lines.push_back({line.name, line.value, appearance});
        }
        message.changed.push_back({StringText(IdIfType(line.name.Get(), ValueTag::kString)),
                                   ShowStatValue(client, line.value.Get(), texts), static_cast<uint16_t>(index)});
    }
    // From the highest down, so that taking one line out does not move those still to be removed:
    // from five lines to three, 4 goes before 3.
    for (size_t index = sent.lines.size(); index-- > stats.lines.size();) {
        message.removed.push_back(static_cast<uint16_t>(index));
    }
    sent.lines.resize(stats.lines.size());
    sent.any = true;
    if (message.fields == 0 && message.changed.empty() && message.removed.empty()) return;
    SendToClient(client, std::move(message));
}

/// A player whose panel has gone is shown the first one, which takes another pass to fill.
void StatRefreshDone(ServerClient& client, bool maySwitchPanel) {
    ClientStats& stats = client.stats;
    // Lowered before anything else, or the second pass below would be turned away as one already
    // running.
    stats.isRefreshing = false;
    if (WebClientState* web = WebStateOf(client)) {
        web->builtPanel = 0;
        // The panels are moved out and leave an empty list behind, so that nothing of this pass is
        // in the next.
        return SendWebStatPanels(client, std::exchange(web->builtPanels, {}));
    }
    const Value shown = stats.shownPanel.Get();
    // The choice stands when it is the verbs, when its panel was listed in this pass, or when
    // there is no panel to go to instead.
    if (shown == MakeStringValue(FixedName::kVerbs) || IsListed(stats, shown) || stats.panels.empty()) {
        if (client.IsNative()) SendStatList(client);
        return;
    }
    // Lines were kept for the former panel alone, so the first one has none yet. If the player was
    // on "Old" and `Stat` now gives "A" and "B", "A" is shown and `Stat` runs again to fill it.
    // The second pass may not switch, so there are never more than two: if the panel has gone once
    // more, the first is chosen and sent as it is.
    stats.shownPanel = stats.panels.front();
    if (maySwitchPanel) return RefreshStats(client, false);
    if (client.IsNative()) SendStatList(client);
}

void RefreshStats(ServerClient& client, bool maySwitchPanel) {
    // One pass at a time. The flag stays up until the callback has run, and a request that comes
    // meanwhile is dropped.
    if (std::exchange(client.stats.isRefreshing, true)) return;
    const ClientTicket ticket(client);
    // The shown panel is kept, as it is the player's choice and decides which lines this pass
    // gathers.
    client.stats.panels.clear();
    client.stats.currentPanel = {};
    ClearLines(client.stats);
    // Clearing the lines may release objects, and the client can be gone after that.
    if (!ticket.Find()) return;
    if (WebClientState* web = WebStateOf(client)) {
        web->builtPanels.clear();
        web->builtPanel = 0;
    }

    // Holds the ticket and not the client, which may have left by the time the proc returns.
    const auto done = [ticket, maySwitchPanel](Value) {
        if (ServerClient* remaining = ticket.Find()) StatRefreshDone(*remaining, maySwitchPanel);
    };
    CallProcByName({.usr = client.mob.Get(), .flags = kServerCall, .callback = done}, FixedName::kStat,
                   client.AsValue());
}

}  // namespace

void SetClientStatObject(ServerClient& client, Value object) {
    ClientStats& stats = client.stats;
    if (stats.object.Get() == object) return;
    // Holds the former object until the function returns, so that it is released after the stats
    // have been emptied. Forgetting the shown panel as well lets the next refresh choose the first
    // panel of the new object.
    const RootedValue former(std::exchange(stats.object, OwnedValue(object)));
    client.updateFlags.Set(ClientUpdate::kStats);
    stats.panels.clear();
    stats.currentPanel = stats.shownPanel = {};
    ClearLines(stats);
}

void SetClientStatPanel(ServerClient& client, StringId panel) {
    // A web client is told of the tab at once, even when it is the panel already noted here. The
    // choice is then recorded as for other clients.
    if (client.kindBits.Has(ConnectionKind::kWeb)) {
        const std::string_view text = panel == kNoId ? std::string_view() : StringText(panel);
        SendToClient(client, WebControlParameter(":info", "current-tab", text).View());
    }
    if (client.stats.shownPanel.Get() == MakeStringValue(panel)) return;
    client.stats.shownPanel = OwnedValue(MakeStringValue(panel));
    client.updateFlags.Set(ClientUpdate::kStats);
    // The lines belonged to the panel that was shown before. This comes last, as releasing them
    // may run other code, and the new panel and the flag are in place by then.
    ClearLines(client.stats);
}

void StartStatRefresh(ServerClient& client) {
    RefreshStats(client, true);
}

// The result tells whether lines for the panel would be kept. A web client keeps those of all
// panels; for others it must be the shown one. The panel is listed in either case, so that the
// player can choose it.
bool SelectStatPanel(ServerClient& client, StringId panel) {
    ClientStats& stats = client.stats;
    stats.currentPanel = OwnedValue(MakeStringValue(panel));
    if (WebClientState* web = WebStateOf(client)) {
        SelectWebPanel(*web, panel);
        return true;
    }
    ListPanel(stats, stats.currentPanel.Get());
    return stats.currentPanel.Get() == stats.shownPanel.Get();
}

void AddClientStat(ServerClient& client, StringId panel, StringId name, Value value) {
    ClientStats& stats = client.stats;
    // Lines are taken just while a refresh runs, because the next one empties them and the end of
    // it is what sends them.
    if (!stats.isRefreshing) return RuntimeError("unexpected stat");
    if (WebClientState* web = WebStateOf(client)) return AddWebStat(*web, panel, name, value);
    // Listed before the test of the shown panel, so that a panel whose lines are dropped still
    // appears among the client's panels.
    ListPanel(stats, MakeStringValue(panel));
    if (stats.shownPanel.Get() != MakeStringValue(panel)) return;
    // An unnamed list is spread over several lines here too, by the same rule as in `AddWebStat`.
    if (name != kNoId || !IsListTag(value.tag)) return AddLine(stats, MakeStringValue(name), value);

    const ListRecord* list = GetList(value);
    for (const Value item : ItemsOf(value)) {
        const Value associated = list && item.IsString() ? GetListAssociation(*list, item) : kNullValue;
        associated.IsNull() ? AddLine(stats, kNullValue, item) : AddLine(stats, item, associated);
    }
}

// The line goes to the panel that was selected last in this pass. Nothing happens when the client
// has gone.
void StatLine(ClientId index, StringId name, Value value) {
    ServerClient* client = GetServerClient(index);
    if (client) AddClientStat(*client, IdIfType(client->stats.currentPanel.Get(), ValueTag::kString), name, value);
}

}  // namespace orvak::server
