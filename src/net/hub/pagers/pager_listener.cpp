#include "net/hub/pagers/pager_listener.h"

#include "utils/diagnostics/crash_trace.h"

namespace orvak {

ClientSocket* WendaxPager::CreateLink(LinkIndex, ServerSocket&) {
    return new WendaxPager(owner);
}

void WendaxPager::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    if (orvak_crash_trace) {
        InternalCrashTraceMsg("Pager msg type=%hu,length=%lu\n", message.type.number,
                              static_cast<unsigned long>(message.Length()));
    }
    if (!owner || !owner->TakePagerMessage(message, GetAddress()) || message.HasError()) return CloseNow();
    TraceCheckpoint();
}

}  // namespace orvak
