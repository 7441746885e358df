/*
 * Tells the profiler, the crash trace and the host about procs as they are entered, and the first
 * two as they are left. The profiler splits CPU time into stretches at these moments and charges
 * each to the frame that was running, using marks kept in the frame's extras.
 */
#include "server/interpreter/observers.h"

#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/values/strings.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/scheduling/time_lib.h"

namespace orvak::server {
namespace {

using std::chrono::microseconds;

bool IsProfiling() {
    return world.header.flags.Has(WorldFlag::kProfiling);
}

ProcProfile& ProfileOf(const ProcFrame& frame) {
    return GetProcRecord(frame.layout->id)->profile;
}

/// Null for a frame that has not been entered since profiling began.
ProfileClocks* ClocksOf(ProcFrame* frame) {
    FrameExtras* extras = frame ? frame->FindExtras() : nullptr;
    return extras && extras->clocks ? &*extras->clocks : nullptr;
}

void ChargeOwnTime(ProcFrame& frame, const ProfileClocks& clocks, microseconds now) {
    ProcProfile& profile = ProfileOf(frame);
    profile.self += now - clocks.cpuAtEntry;
    // The whole stretch counts as over when the tick's time is up at its end, however late in it
    // that happened.
    if (TickTimeExceeded()) profile.over += now - clocks.cpuAtEntry;
}

void ProfileEntry(ProcFrame& frame, ProcEntry entry) {
    const microseconds now = TimeLib::CpuClock().Duration();
    if (entry == ProcEntry::kStart) ++ProfileOf(frame).calls;
    // The caller's stretch ends here, and `ProfileExit` restarts its mark. If it runs 5, calls a
    // proc for 3 and runs 2 more, its `self` is 7 and its `total` 10.
    if (const ProfileClocks* ofCaller = ClocksOf(frame.caller)) ChargeOwnTime(*frame.caller, *ofCaller, now);
    const ProfileClocks* earlier = ClocksOf(&frame);
    // A resumed frame keeps its first real start, so `real` includes the time spent asleep, while
    // both CPU marks begin anew.
    frame.Extras().clocks = {earlier ? earlier->realStart : TimeLib::Now().Duration(), now, now};
}

void ProfileExit(ProcFrame& frame) {
    const microseconds now = TimeLib::CpuClock().Duration();
    if (const ProfileClocks* clocks = ClocksOf(&frame)) {
        ChargeOwnTime(frame, *clocks, now);
        ProfileOf(frame).total += now - clocks->cpuAtResume;
        // Real time is measured from the first start, so adding it at each exit would count the
        // early part again.
        const bool ends = !frame.interrupts.Has(Interrupt::kDetached);
        if (ends) ProfileOf(frame).real += TimeLib::Now().Duration() - clocks->realStart;
    }
    if (ProfileClocks* ofCaller = ClocksOf(frame.caller)) ofCaller->cpuAtEntry = now;
}

}  // namespace

void ObserveEntry(ProcFrame& frame, ProcEntry entry) {
    const std::string_view name = StringText(frame.layout->name);
    if (orvak_crash_trace) InternalCrashTraceMsg("calling %s()\n", name.data());
    if (IsProfiling()) ProfileEntry(frame, entry);
    if (hosting.recordsProcs) HostRecordProc(name);
}

void ObserveExit(ProcFrame& frame) {
    if (orvak_crash_trace) InternalCrashTraceMsg("exiting %s()\n", StringText(frame.layout->name).data());
    if (IsProfiling()) ProfileExit(frame);
}

}  // namespace orvak::server
