#include "api/zalk_client.h"

#include <algorithm>

#include "client/zalk_client_core.h"
#include "utils/diagnostics/crash_trace.h"

namespace orvak {

ZalkClient::ZalkClient() : core(new client::ZalkClientCore(*this)) {}

ZalkClient::~ZalkClient() {
    delete core;
}

void ZalkClient::SetShutdownClient(bool shutDown) {
    if (orvak_crash_trace) InternalCrashTraceMsg("SetShutdownClient(%d)\n", shutDown ? 1 : 0);
    if (!core) return;
    if (!core->shutdown && shutDown) ClientShutdown_CIO();
    core->shutdown = shutDown;
}

bool ZalkClient::GetShutdownClient() const {
    return core && core->shutdown;
}

void ZalkClient::EnableClientProfile(bool on) {
    if (core) core->profiling = on;
}

bool ZalkClient::ClientProfilingEnabled() const {
    return core && core->profiling;
}

void ZalkClient::AddToClientProfile(unsigned category, uint64_t time) {
    if (core) core->AddToProfile(category, time);
}

void ZalkClient::ResetClientProfile() {
    if (core) core->ResetProfile();
}

void ZalkClient::RequestClientProfile(std::span<uint64_t, kProfileCategories> totals,
                                      std::span<uint64_t, kProfileCategories> counts) const {
    std::ranges::fill(totals, 0);
    std::ranges::fill(counts, 0);
    if (!core) return;
    const client::ZalkClientCore::Profile profile = core->ReadProfile();
    std::ranges::copy(profile.totals, totals.begin());
    std::ranges::copy(profile.counts, counts.begin());
}

}  // namespace orvak
