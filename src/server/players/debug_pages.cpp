#include "server/players/debug_pages.h"

#include <algorithm>
#include <vector>

#include "net/protocol/to_client.h"
#include "server/model/tables/strings.h"
#include "server/model/tables/types.h"
#include "server/model/tables/value_text.h"
#include "server/players/builtin_services.h"
#include "server/players/client_sending.h"
#include "server/players/client_table.h"
#include "server/players/output.h"
#include "server/procs/reply_waits.h"
#include "server/procs/scheduler.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/string_editor.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr double kDecisecondsPerSecond = 10;
/// The first build of the client program that reads the overtime.
constexpr uint32_t kOvertimeSinceBuild = 1465;
constexpr std::string_view kProfilerOn = "on";

void SendDebugText(ServerClient& client, std::string_view text) {
    SendToClient(client, to_client::Text{AsOutputLine(text)});
}

/// Leads an administrator to the object's vars.
std::string DebugLink(Value object) {
    return StrCat("<a href=orvak://?", StringEditor().AddUrlEncoded(ValueRefText(object)).DetachStr(), "_debug>",
                  ValueDisplayText(object), "</a>");
}

struct SleepingProc {
    ProcId proc = kNoId;
    uint32_t count = 0;
};

/// Those that wait for an answer come last, and are not counted.
std::vector<SleepingProc> CountSleepingProcs() {
    std::vector<SleepingProc> procs;
    Sleepers().ForEach([&](const ProcFrame& frame) {
        const auto known = std::ranges::find(procs, frame.layout->id, &SleepingProc::proc);
        ++(known == procs.end() ? procs.emplace_back(frame.layout->id) : *known).count;
    });
    for (const ReplyWait& wait : ReplyWaits()) {
        if (wait.context) procs.push_back({wait.context->layout->id});
    }
    return procs;
}

void SwitchProfiler(const to_server::ProfileRequest& request, bool hasFigures) {
    if (!request.command.empty() || !hasFigures)
        SetProcProfiling(request.command.empty() || request.command == kProfilerOn);
    if (request.clear) ResetProcProfiles();
}

std::string ProfileLines(const std::vector<ProfileInfo>& procs, uint32_t clientBuild) {
    std::string lines;
    for (const ProfileInfo& proc : procs) {
        lines += StrFormat("%s,%.3f,%.3f,%.3f,", std::string(proc.path).c_str(), proc.selfTime, proc.totalTime,
                           proc.realTime);
        if (clientBuild >= kOvertimeSinceBuild) lines += StrFormat("%.3f,", proc.overtime);
        lines += StrFormat("%u\n", proc.calls);
    }
    return lines;
}

}  // namespace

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

std::string StatusText(std::string (*describe)(Value client)) {
    std::string text = "Connections: ";
    ForEachClient([&](const ServerClient& client) { text += describe(client.AsValue()) + ' '; });
    const double seconds = world.ticks * static_cast<double>(world.tickLag) / kDecisecondsPerSecond;
    text += StrCat("\nRun Time: ", GeneralNumberText(seconds), "s\n");

    const std::vector<SleepingProc> sleepers = CountSleepingProcs();
    if (!sleepers.empty()) text += "Sleeping procs:\n";
    for (const auto& [id, count] : sleepers) {
        if (const Proc* proc = GetProcRecord(id)) text += StringText(proc->path);
        if (count > 1) text += StrCat(" ", GeneralNumberText(count));
        text += '\n';
    }
    return text;
}

void SendStatusPage(ServerClient& client) {
    if (CheckDebugAccess(client)) SendDebugText(client, StatusText(DebugLink));
}

void SendProcProfile(ServerClient& client, const to_server::ProfileRequest& request) {
    if (!CheckDebugAccess(client)) return;
    SwitchProfiler(request, !CollectProcProfiles().empty());
    const std::vector<ProfileInfo> procs = CollectProcProfiles();
    const std::string lines = ProfileLines(procs, client.clientBuild);
    SendToClient(client, to_client::ProfileResults{world.header.flags.Has(WorldFlag::kProfiling),
                                                   static_cast<uint32_t>(procs.size()), lines});
}

}  // namespace orvak::server
