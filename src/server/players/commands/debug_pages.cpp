/*
 * Answers the debugging requests of a player: world status, memory, reboot, profiles of procs and
 * of map sending, and the variables of an object. Topics and links come in with a `usr`, which
 * `DebuggingClient` turns into a client that has passed `CheckDebugAccess`; the status page and
 * the program's own profile request check the client directly. The profile reports share one
 * course: apply the switch, clear if asked, gather the figures, then build a page and a plain text
 * version, of which `SendReport` sends one. The links on a page lead back to `HandleDebugTopic`
 * with the parameters that it parses.
 */
#include "server/players/commands/debug_pages.h"

#include <algorithm>
#include <vector>

#include "net/protocol/to_client.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/players/builtin_services.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/map_profile.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/output.h"
#include "server/procs/reply_waits.h"
#include "server/procs/scheduler.h"
#include "utils/addresses/query_params.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

// The world's tick lag is in tenths of a second.
constexpr double kDecisecondsPerSecond = 10;
/// The first build of the client program that reads the overtime.
constexpr std::string_view kProfilerOn = "on";
/// The reason that the world's `Reboot` is given for a reboot from the debug page.
constexpr int32_t kRebootFromDebugPage = 1;

void SendDebugText(ServerClient& client, std::string_view text) {
    SendToClient(client, to_client::Text{AsOutputLine(text)});
}

// One line of the status page: a proc, and how many of its frames are asleep. A count of 0 marks
// an entry for a proc that waits for an answer.
struct SleepingProc {
    ProcId proc = kNoId;
    uint32_t count = 0;
};

/// Those that wait for an answer come last, and are not counted.
std::vector<SleepingProc> CountSleepingProcs() {
    std::vector<SleepingProc> procs;
    Sleepers().ForEach([&](const ProcFrame& frame) {
        const auto known = std::ranges::find(procs, frame.layout->id, &SleepingProc::proc);
        // A proc met for the first time is added with a count of 0 and then raised like a known
        // one, so three sleeping frames of one proc make a single entry with a count of 3.
        ++(known == procs.end() ? procs.emplace_back(frame.layout->id) : *known).count;
    });
    for (const ReplyWait& wait : ReplyWaits()) {
        // Each wait gets an entry of its own, even for a proc that is already listed.
        if (wait.context) procs.push_back({wait.context->layout->id});
    }
    return procs;
}

// An empty command starts profiling while there are no figures, and leaves it as it is once there
// are. Any command other than "on" stops it. Clearing is separate, so one request may do both.
void SwitchProfiler(const to_server::ProfileRequest& request, bool hasFigures) {
    if (!request.command.empty() || !hasFigures)
        SetProcProfiling(request.command.empty() || request.command == kProfilerOn);
    if (request.clear) ResetProcProfiles();
}

// One line for each proc, fields parted by commas: path, self, total and real time, then the
// calls. A line reads like `/proc/a,0.100,0.200,0.300,5`.
std::string ProfileLines(const std::vector<ProfileInfo>& procs, uint32_t clientBuild) {
    std::string lines;
    for (const ProfileInfo& proc : procs) {
        lines += StrFormat("%s,%.3f,%.3f,%.3f,", std::string(proc.path).c_str(), proc.selfTime, proc.totalTime,
                           proc.realTime);
        // The overtime goes between the real time and the calls, which would shift the fields for
        // a program that does not expect it, so older builds get the line without it.
        if (clientBuild >= to_client::kProfileOverheadSinceBuild) lines += StrFormat("%.3f,", proc.overtime);
        lines += StrFormat("%u\n", proc.calls);
    }
    return lines;
}

std::string Html(std::string_view text) {
    return StringEditor().AddHtmlEncoded(text).DetachStr();
}

std::string Url(std::string_view text) {
    return StringEditor().AddUrlEncoded(text).DetachStr();
}

/// Whatever a report is asked to do, and where it is to go.
struct ReportRequest {
    // Not set when the topic has no switch, which differs from a switch with empty text: that one
    // turns profiling off.
    std::optional<std::string_view> switchText;
    bool clear = false;
    bool average = false;
    std::string_view window;
    // Not set for a page in the browser, empty for the player's ordinary text output, otherwise
    // the control that gets the text.
    std::optional<std::string_view> output;
};

/// "on", or nothing while nothing has been recorded, switches on; anything else off.
std::optional<bool> SwitchOf(const ReportRequest& request, bool hasFigures) {
    if (request.switchText) return *request.switchText == kProfilerOn;
    if (!hasFigures) return true;
    // Once there are figures, a request without a switch changes nothing, so refreshing a stopped
    // report does not start it again.
    return std::nullopt;
}

// Takes both versions of the report and sends one. A request that names an output gets the text,
// and its window is then ignored.
void SendReport(ServerClient& client, const ReportRequest& request, std::string_view title, std::string html,
                std::string text) {
    if (request.output) {
        if (request.output->empty()) return SendDebugText(client, text);
        return SendToClient(client, to_client::ControlText{AsOutputLine(text), *request.output});
    }
    std::string options = request.window.empty() ? "" : StrCat("window=", Url(request.window), "&");
    SendToClient(client, to_client::Browse{html, StrCat(options, "title=", title)});
}

/// The head of a report page: its title, the switches, and how far it has got.
std::string ReportHead(std::string_view heading, std::string_view base, const ReportRequest& request, bool isOn,
                       bool hasFigures, std::string_view waiting) {
    // Every link passes the mode on, so stopping, refreshing or clearing does not lose the choice
    // between totals and averages.
    const int average = request.average ? 1 : 0;
    const std::string_view worldName = StringText(world.settings.name);
    std::string html =
        StrCat("<html><body>\n<h1 align=center>", heading, " Profile Report for ", Html(worldName), "</h1>\n<center>");
    if (isOn) {
        // The base goes in as an argument and not as part of the format, because its encoded
        // window name may contain percent signs.
        html += StrFormat("[<a href=%s&switch=off&avg=%d>stop</a>][<a href=%s;avg=%d>refresh</a>]",
                          std::string(base).c_str(), average, std::string(base).c_str(), average);
    } else {
        html += StrFormat("[<a href=%s&switch=on&avg=%d>start</a>]", std::string(base).c_str(), average);
    }
    html +=
        StrFormat("[<a href=%s&clear=1&avg=%d>clear</a>]</center>\n<p>Status: ", std::string(base).c_str(), average);
    // The order matters: a stopped profiler says so even when it still has figures, and the choice
    // between total and average shows only when it is on and has some.
    if (!isOn) {
        html += "not profiling";
    } else if (!hasFigures) {
        html += waiting;
    } else if (request.average) {
        html += StrFormat("profiling: [<a href=%s&avg=0>Total</a>] [<b>Average</b>]", std::string(base).c_str());
    } else {
        html += StrFormat("profiling: [<b>Total</b>] [<a href=%s&avg=1>Average</a>]", std::string(base).c_str());
    }
    return html + "</p>";
}

// The start of each link on a report page, to which the page adds its own parameters. Window and
// type are encoded so that characters in them cannot end a parameter early. An empty type is left
// out, and a topic without one leads to the proc report.
std::string LinkBase(const ReportRequest& request, std::string_view type) {
    std::string base = "orvak://?debug=profile";
    if (!request.window.empty()) base += StrCat("&window=", Url(request.window));
    if (!type.empty()) base += StrCat("&type=", Url(type));
    return base;
}

void SendProcReport(ServerClient& client, const ReportRequest& request) {
    // The switch is judged by the figures from before the request. They are collected again after
    // the clearing, so the report shows what is left.
    if (const std::optional<bool> on = SwitchOf(request, !CollectProcProfiles().empty())) SetProcProfiling(*on);
    if (request.clear) ResetProcProfiles();
    std::vector<ProfileInfo> procs = CollectProcProfiles();
    // Turns a total into an average when asked: 2 seconds over 4 calls become 0.5. A proc without
    // calls keeps its total, which avoids dividing by zero.
    const auto perCall = [&](const ProfileInfo& proc, double seconds) {
        return request.average && proc.calls > 0 ? seconds / proc.calls : seconds;
    };
    // Slowest first by real time, per call if averages are shown. Procs with equal times keep the
    // order in which they were collected.
    std::ranges::stable_sort(procs, std::greater{},
                             [&](const ProfileInfo& proc) { return perCall(proc, proc.realTime); });
    // Read after the switch has been applied, so the status and the start or stop link match the
    // new state.
    const bool isOn = world.header.flags.Has(WorldFlag::kProfiling);
    const bool hasFigures = !procs.empty();

    std::string html =
        ReportHead("CPU", LinkBase(request, ""), request, isOn, hasFigures, "waiting for procs to execute");
    std::string text = StrCat("Status: ", !isOn ? "off" : !hasFigures ? "waiting" : "profiling", "\n");
    if (hasFigures) {
        const char* perCallMark = request.average ? " / Call" : "";
        html += StrFormat(
            "<table border=1><tr><th>Proc</th><th>Self CPU Time%s</th><th>Total CPU Time%s</th><th>Real "
            "Time%s</th><th>Overtime%s</th><th>Calls</th></tr>\n",
            perCallMark, perCallMark, perCallMark, perCallMark);
        // The text version has no column for overtime, and gives times to four places where the
        // page gives three.
        text += "\nProc\tSelf CPU Time\tTotal CPU Time\tReal Time\tCalls\n";
        for (const ProfileInfo& proc : procs) {
            const std::string name(proc.path);
            html += StrFormat("<tr><td>%s</td><td>%.3f</td><td>%.3f</td><td>%.3f</td><td>%.3f</td><td>%u</td></tr>\n",
                              Html(name).c_str(), perCall(proc, proc.selfTime), perCall(proc, proc.totalTime),
                              perCall(proc, proc.realTime), perCall(proc, proc.overtime), proc.calls);
            text += StrFormat("%s\t%.4f\t%.4f\t%.4f\t%u\n", name.c_str(), perCall(proc, proc.selfTime),
                              perCall(proc, proc.totalTime), perCall(proc, proc.realTime), proc.calls);
        }
        html += "</table>";
    }
    SendReport(client, request, "Profile Report", html + "</body></html>\n", text);
}

/// Each row after its parent.
std::vector<size_t> RowsInTreeOrder(const SendMapsProfile& profile) {
    std::vector<size_t> order;
    // The lambda is handed itself as `self` because it has no name of its own to call. Rows whose
    // parent is -1 are the roots. Parents of -1, 0, -1, 0 give the order 0, 1, 3, 2: each row is
    // followed by all that is under it before the next root begins.
    const auto add = [&](auto& self, int parent) -> void {
        for (size_t index = 0; index < profile.rows.size(); ++index) {
            if (profile.rows[index].parent != parent) continue;
            order.push_back(index);
            self(self, static_cast<int>(index));
        }
    };
    add(add, -1);
    return order;
}

void SendTableReport(ServerClient& client, const ReportRequest& request, SendMapsProfile& profile) {
    // Figures exist once any row has been called. This is asked twice: before the switch, which
    // depends on it, and after the clearing, for the report.
    const auto hasFigures = [&] {
        return std::ranges::any_of(profile.rows, [](const auto& row) { return row.calls > 0; });
    };
    if (const std::optional<bool> on = SwitchOf(request, hasFigures())) profile.isEnabled = *on;
    if (request.clear) profile.ClearFigures();
    const bool figures = hasFigures();
    const std::string_view name = SendMapsProfile::kDisplayName;

    std::string html = ReportHead(name, LinkBase(request, SendMapsProfile::kId), request, profile.isEnabled, figures,
                                  "waiting for data");
    std::string text = StrCat("Profile: ", name, "\nStatus: ",
                              !profile.isEnabled ? "off"
                              : !figures         ? "waiting"
                                                 : "profiling",
                              "\n");
    if (figures) {
        html += StrCat("<table border=1><tr><th>Metric</th><th>Time or Count", request.average ? " / Call" : "",
                       "</th><th>Calls</th></tr>\n");
        text += "Metric\tTime or Count\tCalls\n";
        for (const size_t index : RowsInTreeOrder(profile)) {
            const SendMapsProfile::Row& row = profile.rows[index];
            // Rows without calls or without a name are skipped, which also rules out a division by
            // zero below. The order is already flat, so the children of a skipped row still
            // appear.
            if (row.calls == 0 || row.name.empty()) continue;
            double value = static_cast<double>(row.value);
            // Timed rows are kept in timer ticks and shown in seconds; counts are shown as they
            // are.
            if (!row.isCount) value /= TimeLib::kTicksPerSecond;
            if (request.average) value /= row.calls;
            const std::string shown = GeneralNumberText(value);
            html += StrCat("<tr><td>", Html(row.fullName), "</td><td>", shown, "</td><td>", std::to_string(row.calls),
                           "</td></tr>\n");
            text += StrCat(row.fullName, "\t", shown, "\t", std::to_string(row.calls), "\n");
        }
        html += "</table>";
    }
    SendReport(client, request, "Profile Report", html + "</body></html>\n", text);
}

// Null when `usr` is not a mob, when no client is connected to it, or when that client has no
// debug access. In the last case the player has already been told why, so callers just return.
ServerClient* DebuggingClient(Value usr) {
    const Mob* mob = GetMob(IdIfType(usr, ValueTag::kMob));
    ServerClient* client = mob ? GetServerClient(mob->client) : nullptr;
    return client && CheckDebugAccess(*client) ? client : nullptr;
}

}  // namespace

std::string DebugLink(Value value) {
    if (value.IsNull()) return "null";
    // Only these kinds become links, leading to a page with their variables. Other values appear
    // as plain text, encoded like the link texts so that markup in them is not taken as part of
    // the page.
    const bool isLinked =
        IsAtomTag(value.tag) || value.Is(ValueTag::kClient) || value.Is(ValueTag::kWorld) || value.Is(ValueTag::kDatum);
    if (!isLinked) return Html(ValueDisplayText(value));
    return StrCat("<a href=orvak://?", Url(ValueRefText(value)), "_debug>", Html(ValueDisplayText(value)), "</a>");
}

// A topic without a page asks for the status; unknown pages and unknown profile types are ignored.
// `debug=profile&switch=on&avg=1` starts the proc profiler and shows averages.
void HandleDebugTopic(Value usr, std::string_view topic) {
    ServerClient* client = DebuggingClient(usr);
    if (!client) return;
    QueryParams params;
    params.ParseParamStr(topic);
    const std::string_view page = params.GetParam("debug", "status");
    if (page == "status") return SendStatusPage(*client);
    if (page == "memory") return SendDebugText(*client, ServerMemoryReport());
    if (page == "reboot") return CallWorldReboot(kRebootFromDebugPage, usr);
    if (page != "profile") return;

    // The request holds views of parsed text, so it is good only while this call lasts.
    ReportRequest request{.clear = params.GetIntParam("clear") != 0,
                          .average = params.GetIntParam("avg") != 0,
                          .window = params.GetParam("window")};
    // These are looked up with `FindParam` because for them a missing parameter means something
    // different from an empty one.
    if (const std::optional<std::string_view> given = params.FindParam("switch")) request.switchText = *given;
    if (const std::optional<std::string_view> given = params.FindParam("output")) request.output = *given;
    const std::optional<std::string_view> type = params.FindParam("type");
    if (!type) return SendProcReport(*client, request);
    if (EqualsNoCase(*type, SendMapsProfile::kId)) {
        SendTableReport(*client, request, world.extensions.Get<SendMapsProfile>());
    }
}

// Writes the object on the first line and then a line for each of its variables. Values that can
// be linked become links in turn, so the player can walk from object to object.
void HandleDebugLink(Value usr, Value object) {
    ServerClient* client = DebuggingClient(usr);
    if (!client) return;
    std::string text = DebugLink(object) + "\n";
    for (const StringId name : CollectVarNames(object)) {
        if (name == FixedName::kVars) continue;
        // Owned, so that the value stays alive until its text has been made.
        const OwnedValue value = ReadBuiltinVar(object, name);
        text += StrCat(Html(StringText(name)), " ", DebugLink(value.Get()), "\n");
    }
    SendDebugText(*client, text);
}

// Not just a test: a refusal also tells the player the reason. Being an admin comes first, so
// other players learn nothing about how the world was compiled.
bool CheckDebugAccess(ServerClient& client) {
    if (!ClientIsAdmin(client)) {
        SendDebugText(client, "You do not have debug access!\n");
        return false;
    }
    if (!world.header.flags.Has(WorldFlag::kDebug)) {
        SendDebugText(client, "You must compile in debug mode (#define DEBUG).\n");
        return false;
    }
    return true;
}

// The caller chooses how clients are written, by passing a function that turns a client value into
// text. The status page passes `DebugLink` to get links.
std::string StatusText(std::string (*describe)(Value client)) {
    std::string text = "Connections: ";
    ForEachClient([&](const ServerClient& client) { text += describe(client.AsValue()) + ' '; });
    // 600 ticks with a tick lag of 0.5 make 300 tenths, shown as 30 seconds. This is game time,
    // worked out with the present tick lag, not time on the clock.
    const double seconds = world.ticks * static_cast<double>(world.tickLag) / kDecisecondsPerSecond;
    text += StrCat("\nRun Time: ", GeneralNumberText(seconds), "s\n");

    const std::vector<SleepingProc> sleepers = CountSleepingProcs();
    if (!sleepers.empty()) text += "Sleeping procs:\n";
    for (const auto& [id, count] : sleepers) {
        if (const Proc* proc = GetProcRecord(id)) text += StringText(proc->path);
        // A number appears from 2 upwards, so a single sleeper and a proc that waits for an answer
        // look the same.
        if (count > 1) text += StrCat(" ", GeneralNumberText(count));
        text += '\n';
    }
    return text;
}

void SendStatusPage(ServerClient& client) {
    if (CheckDebugAccess(client)) SendDebugText(client, StatusText(DebugLink));
}

// The answer for the client program's own profiler window, as data and not as a page. The figures
// are collected after the switch and the clearing, so the running flag, the number of procs and
// the lines all describe the state that the request has left.
void SendProcProfile(ServerClient& client, const to_server::ProfileRequest& request) {
    if (!CheckDebugAccess(client)) return;
    SwitchProfiler(request, !CollectProcProfiles().empty());
    const std::vector<ProfileInfo> procs = CollectProcProfiles();
    const std::string lines = ProfileLines(procs, client.clientBuild);
    SendToClient(client, to_client::ProfileResults{world.header.flags.Has(WorldFlag::kProfiling),
                                                   static_cast<uint32_t>(procs.size()), lines});
}

}  // namespace orvak::server
