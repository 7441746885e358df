// What the front end can ask to be told about the running world.

#include <algorithm>
#include <vector>

#include "api/zalk_server.h"
#include "net/links/socket_lib.h"
#include "server/builtins/methods/profiler.h"
#include "server/model/every_kind/memory_report.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/debug_pages.h"
#include "server/procs/call_stack.h"
#include "server/procs/reply_waits.h"
#include "server/procs/scheduler.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr double kDecisecondsPerSecond = 10;

// The memory report reckons with these figures on every machine.
constexpr uint32_t kTypeBytes = 144;
constexpr uint32_t kMobTypeBytes = 16;
constexpr uint32_t kProcBytes = 36;
constexpr uint32_t kStringBytes = 32;
constexpr uint32_t kIdArrayBytes = 12;
constexpr uint32_t kIdBytes = 4;

constexpr std::pair<std::string_view, ValueTag> kObjectKinds[] = {
    {"mobs", ValueTag::kMob},     {"objs", ValueTag::kObj},   {"datums", ValueTag::kDatum},
    {"images", ValueTag::kImage}, {"lists", ValueTag::kList},
};

double TicksToSeconds(uint32_t ticks) {
    return ticks * static_cast<double>(world.tickLag) / kDecisecondsPerSecond;
}

void PrintClientDiagnostics(const ServerClient& client) {
    ServerLogPrintf("   %s\n", client.keyText.c_str());
    const uint32_t idleTicks = client.idleBase + world.ticks - client.lastActiveTick;
    ServerLogPrintf("      inactivity: %ds\n", static_cast<int32_t>(TicksToSeconds(idleTicks)));
    if (!client.address.empty()) ServerLogPrintf("      IP Address: %s\n", client.address.c_str());
    if (!client.link) return;
    if (const uint16_t code = client.link->ShutdownCode(); code != 0) {
        ServerLogPrintf("      shutting down (%hu)\n", code);
    }
    if (client.link->IsReading()) ServerLogPrintf("      read in progress\n");
    if (client.link->HasPendingOutput()) ServerLogPrintf("      write in progress\n");
}

uint32_t IdArrayBytes(size_t length) {
    return kIdArrayBytes + kIdBytes * static_cast<uint32_t>(length);
}

uint32_t BytesOfIdArray(IdArrayId id) {
    return GetIdArray(id) ? IdArrayBytes(IdArrayItems(id).size()) : 0;
}

MemoryUsage TypeUsage() {
    MemoryUsage usage{static_cast<uint32_t>(world.types.size())};
    for (const Type& type : world.types) {
        usage.bytes += kTypeBytes;
        for (const IdArrayId ids : {type.verbs, type.procs, type.overrides}) usage.bytes += BytesOfIdArray(ids);
    }
    return usage;
}

MemoryUsage MobTypeUsage() {
    const auto count = static_cast<uint32_t>(world.mobTypes.size());
    return {count, count * kMobTypeBytes};
}

MemoryUsage ProcUsage() {
    MemoryUsage usage{static_cast<uint32_t>(world.procs.size())};
    for (const auto& proc : world.procs) usage.bytes += proc ? kProcBytes + BytesOfIdArray(proc->code) : 0;
    return usage;
}

MemoryUsage StringUsage() {
    MemoryUsage usage{world.strings.LiveCount()};
    world.strings.ForEach([&](uint32_t, const StringRecord& text) { usage.bytes += kStringBytes + text.length; });
    return usage;
}

MemoryUsage IdArrayUsage() {
    MemoryUsage usage{world.idArrays.IdLimit()};
    world.idArrays.ForEach([&](uint32_t, const IdArray& array) { usage.bytes += IdArrayBytes(array.items.size()); });
    return usage;
}

std::string MemoryReport() {
    std::string text = "Server mem usage:\nprototypes:\n";
    const auto addLine = [&](std::string_view label, MemoryUsage usage) {
        text += StrCat("\t", label, ": ", FormatByteSize(usage.bytes), " (", FormatCount(usage.count), ")\n");
    };
    addLine("obj", TypeUsage());
    addLine("mob", MobTypeUsage());
    addLine("proc", ProcUsage());
    addLine("str", StringUsage());
    addLine("appearance", MemoryUsageOfKind(ValueTag::kAppearance));
    addLine("filter", MemoryUsageOfKind(ValueTag::kRefRecord));
    addLine("id array", IdArrayUsage());

    const auto& extent = world.map.extent;
    StrAppendFormat(text, "\tmap: %s (%u,%u,%u)\nobjects:\n",
                    FormatByteSize(MemoryUsageOfKind(ValueTag::kTurf).bytes).c_str(), extent.MaxX(), extent.MaxY(),
                    extent.MaxZ());
    for (const auto& [label, kind] : kObjectKinds) addLine(label, MemoryUsageOfKind(kind));
    addLine("procs", ProcMemoryStats());
    return text;
}

}  // namespace

std::string ServerMemoryReport() {
    return MemoryReport();
}

}  // namespace orvak::server

namespace orvak {

using namespace server;

void ZalkServer::RequestStatus() {
    StatusReport_SIO(StatusText(ValueRefText));
}

void ZalkServer::RequestServerProfile(std::optional<std::string_view> mode, bool clear) {
    if (hosting.status != ServerStatus::kRunning) return;
    if (mode || CollectProcProfiles().empty()) SetProcProfiling(mode.value_or("on") == "on");
    if (clear) ResetProcProfiles();
    ProfileResults_SIO(world.header.flags.Has(WorldFlag::kProfiling), CollectProcProfiles());
}

void ZalkServer::RequestNetworkProfile() {
    if (hosting.status == ServerStatus::kRunning) NetworkProfileResults_SIO(DescribeConnections());
}

void ZalkServer::PrintNetworkDiagnostics() {
    ServerLogPrintf("Tolvane network diagnostics:\n");
    if (const std::string address = SocketLib::Instance().ReturnMyIPAddress(); !address.empty()) {
        ServerLogPrintf("IP Address: %s\n", address.c_str());
    }
    ServerLogPrintf("Port: %u\nUsers:\n", hosting.port);
    ForEachClient(PrintClientDiagnostics);
}

QXString ZalkServer::GetServerMemUsage() const {
    return MemoryReport();
}

}  // namespace orvak
