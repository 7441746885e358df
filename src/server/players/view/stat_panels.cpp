#include "server/players/view/stat_panels.h"

#include <algorithm>

#include "server/model/tables/lists.h"
#include "server/model/tables/strings.h"
#include "server/players/client_table.h"
#include "server/players/output.h"
#include "server/procs/proc_calls.h"

namespace orvak::server {
namespace {

/// Messages count them in 16 bits.
constexpr size_t kMostEntries = 0xFFFF;

bool IsListed(const ClientStats& stats, Value panel) {
    return std::ranges::count(stats.panels, panel, &OwnedValue::Get) > 0;
}

void ListPanel(ClientStats& stats, Value panel) {
    if (!IsListed(stats, panel) && stats.panels.size() < kMostEntries) stats.panels.emplace_back(panel);
}

void AddLine(ClientStats& stats, Value name, Value value) {
    if (stats.lines.size() < kMostEntries) stats.lines.push_back({OwnedValue(name), OwnedValue(value)});
}

/// The objects in them are released only when nothing can reach the lines any more.
void ClearLines(ClientStats& stats) {
    ValueArray values;
    for (const ClientStats::Line& line : stats.lines) values.Push(line.value.Get());
    stats.lines.clear();
    ReleaseDetachedValues(values);
}

void RefreshStats(ServerClient& client, bool maySwitchPanel);

/// A player whose panel has gone is shown the first one, which takes another pass to fill.
void StatRefreshDone(ServerClient& client, bool maySwitchPanel) {
    ClientStats& stats = client.stats;
    stats.isRefreshing = false;
    const Value shown = stats.shownPanel.Get();
    if (shown == MakeStringValue(FixedName::kVerbs) || IsListed(stats, shown) || stats.panels.empty()) return;
    stats.shownPanel = stats.panels.front();
    if (maySwitchPanel) RefreshStats(client, false);
}

void RefreshStats(ServerClient& client, bool maySwitchPanel) {
    if (std::exchange(client.stats.isRefreshing, true)) return;
    const ClientTicket ticket(client);
    client.stats.panels.clear();
    client.stats.currentPanel = {};
    ClearLines(client.stats);
    if (!ticket.Find()) return;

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
    const RootedValue former(std::exchange(stats.object, OwnedValue(object)));
    client.updateFlags.Set(ClientUpdate::kStats);
    stats.panels.clear();
    stats.currentPanel = stats.shownPanel = {};
    ClearLines(stats);
}

void SetClientStatPanel(ServerClient& client, StringId panel) {
    if (client.stats.shownPanel.Get() == MakeStringValue(panel)) return;
    client.stats.shownPanel = OwnedValue(MakeStringValue(panel));
    client.updateFlags.Set(ClientUpdate::kStats);
    ClearLines(client.stats);
}

void StartStatRefresh(ServerClient& client) {
    RefreshStats(client, true);
}

bool SelectStatPanel(ServerClient& client, StringId panel) {
    ClientStats& stats = client.stats;
    stats.currentPanel = OwnedValue(MakeStringValue(panel));
    ListPanel(stats, stats.currentPanel.Get());
    return stats.currentPanel.Get() == stats.shownPanel.Get();
}

void AddClientStat(ServerClient& client, StringId panel, StringId name, Value value) {
    ClientStats& stats = client.stats;
    if (!stats.isRefreshing) return RuntimeError("unexpected stat");
    ListPanel(stats, MakeStringValue(panel));
    if (stats.shownPanel.Get() != MakeStringValue(panel)) return;
    if (name != kNoId || !IsListTag(value.tag)) return AddLine(stats, MakeStringValue(name), value);

    const ListRecord* list = GetList(value);
    for (const Value item : ItemsOf(value)) {
        const Value associated = list && item.IsString() ? GetListAssociation(*list, item) : kNullValue;
        associated.IsNull() ? AddLine(stats, kNullValue, item) : AddLine(stats, item, associated);
    }
}

void StatLine(ClientId index, StringId name, Value value) {
    ServerClient* client = GetServerClient(index);
    if (client) AddClientStat(*client, IdIfType(client->stats.currentPanel.Get(), ValueTag::kString), name, value);
}

}  // namespace orvak::server
