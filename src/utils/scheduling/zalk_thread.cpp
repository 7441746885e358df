#include "utils/scheduling/zalk_thread.h"

#include <cstdio>
#include <string>
#include <utility>

#include "utils/scheduling/time_lib.h"
#include "utils/strings/text_functions.h"

namespace orvak {

ZalkThreadShared::ZalkThreadShared(ThreadFunction function, std::optional<ZalkThreadEvent> extraEvent)
    : function(std::move(function)), extraEvent(std::move(extraEvent)) {}

void ZalkThreadShared::Main() {
    Init();
    result = function();
    finished = true;
    finishedEvent.Set();
    Teardown();
    if (extraEvent) extraEvent->Set();
}

ZalkThread::ZalkThread(ThreadFunction function, std::optional<ZalkThreadEvent> extraEvent)
    : ZalkThread(std::make_shared<ZalkThreadShared>(std::move(function), std::move(extraEvent))) {}

ZalkThread::ZalkThread(std::shared_ptr<ZalkThreadShared> record)
    : shared(std::move(record)), thread(&ZalkThreadShared::Main, shared) {}

ZalkThread::~ZalkThread() {
    if (thread.joinable()) thread.detach();
}

std::optional<uint32_t> ZalkThread::Result() const {
    return IsFinished() ? std::optional(shared->result) : std::nullopt;
}

void ZalkThread::Wait(std::chrono::milliseconds timeout) const {
    static_cast<void>(shared->finishedEvent.Wait(timeout));
}

void ZalkThread::Join() {
    if (thread.joinable()) thread.join();
}

void ZalkThread::DebugOut(std::string_view text) {
    // A stream is locked for the length of one call, which keeps the line whole.
    const std::string line = StrCat(std::to_string(TimeLib::Ticks()), ": ", text, "\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace orvak
