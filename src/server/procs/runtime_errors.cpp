#include "server/procs/runtime_errors.h"

#include <cstdarg>
#include <optional>

#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/procs/call_stack.h"
#include "server/procs/execution.h"
#include "server/procs/proc_lookup.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

constexpr uint32_t kErrorProcVersion = 508;

// Unless the server is verbose.
constexpr uint32_t kFirstShortReport = 20;
constexpr uint32_t kLastReport = 100;
constexpr std::string_view kSuppressionNotice =
    "Warning: further proc crash messages are being suppressed to prevent overload...\n";

/// More critical errors than this end the world.
constexpr uint32_t kMostCriticalErrors = 5;

struct ErrorState : WorldExtension {
    uint32_t count = 0;
    /// Errors in the world's own `Error` proc: a world that cannot handle its errors is in no state to go on.
    uint32_t criticalCount = 0;
    std::optional<ProcId> errorProc;
    bool isDescribing = false;
    /// The message of the last error that ended a proc, for C++ that called it and must say why it failed.
    std::string lastCrashMessage;
};

ErrorState& Errors() {
    return world.extensions.Get<ErrorState>();
}

/// Describing an error runs script code, whose own errors must not be described in the same way.
class Describing {
public:
    Describing() : isNested(std::exchange(Errors().isDescribing, true)) {}
    ~Describing() { Errors().isDescribing = isNested; }

    const bool isNested;

private:
    ErrorBarrier barrier;
};

struct Report {
    bool showsMessage = true;
    std::string details;
};

/// Counts one more error, and gives as much of its report as the flood allows.
Report NextReport() {
    const uint32_t count = ++Errors().count;
    if (!hosting.verbose && count >= kLastReport) {
        return {false, std::string(count == kLastReport ? kSuppressionNotice : "")};
    }
    const Describing describing;
    const bool isShort = describing.isNested || (!hosting.verbose && count >= kFirstShortReport);
    return {true, FormatCallStack(isShort ? StackDetail::kShort : StackDetail::kFull)};
}

void SetIfDeclared(Value object, StringId name, Value value) {
    const OwnedValue held(value);
    if (FindTypeVar(GetValueTypeId(object), name)) SetObjVar(object, name, value);
}

OwnedValue NewException() {
    const Value type = TypePathToValue(FixedName::kExceptionPath);
    const Describing describing;
    return type.Is(ValueTag::kDatumType) && !describing.isNested ? NewDatum(kNullValue, type.datum) : OwnedValue();
}

/// An `/exception`, or only the message where none can be made.
OwnedValue MakeException(std::string_view message, const ProcFrame& frame) {
    const OwnedValue text(InternStringValue(message));
    RootedValue exception(NewException());
    if (exception->IsNull()) return text;

    const Report report = NextReport();
    SetIfDeclared(exception.Get(), FixedName::kName, text.Get());
    if (const SourcePosition source = ErrorPositionOf(frame); source.file != kNoId) {
        SetIfDeclared(exception.Get(), FixedName::kFile, MakeStringValue(source.file));
        SetIfDeclared(exception.Get(), FixedName::kLine, MakeNumberValue(static_cast<float>(source.line)));
    }
    if (!report.details.empty()) SetIfDeclared(exception.Get(), FixedName::kDesc, InternStringValue(report.details));
    return exception.Take();
}

/// The frame that an error would end, or null.
ProcFrame* FailingFrame() {
    return callStack.running == callStack.errorFloor ? nullptr : callStack.running;
}

bool HasCrashed(const ProcFrame* frame) {
    return frame && frame->interrupts.Has(Interrupt::kCrashed);
}

/// Ends a frame whose error has been logged.
void Crash(ProcFrame* frame) {
    if (!frame) return;
    frame->interrupts.Set(Interrupt::kCrashed);
    throw QXException();
}

ProcId FindErrorProc() {
    if (WorldVersion() < kErrorProcVersion) return kNoId;
    std::optional<ProcId>& handler = Errors().errorProc;
    if (!handler) handler = FindProcByName(CallFlag::kProcs, FixedName::kError, 0, kWorldValue);
    return *handler;
}

bool IsErrorProcRunning() {
    const ProcId handler = FindErrorProc();
    for (const ProcFrame* frame = callStack.running; handler != kNoId && frame; frame = frame->caller) {
        if (frame->layout->id == handler) return true;
    }
    return false;
}

/// Ends the whole chain of procs and the world, once too many errors were critical.
void CheckCriticalErrors() {
    if (Errors().criticalCount <= kMostCriticalErrors) return;
    UnwindCallerFrames();
    ServerLogPrintf("Shutting down after encountering too many critical errors\n");
    RequestWorldShutdown();
}

std::string_view TextOfVar(Value object, StringId name) {
    return StringText(IdIfType(GetVarValueQuiet(object, name), ValueTag::kString));
}

}  // namespace

void RuntimeError(std::string_view message) {
    ProcFrame* frame = FailingFrame();
    if (HasCrashed(frame)) return;
    if (frame && IsErrorProcRunning()) ++Errors().criticalCount;
    const bool isCaught = FindTryFrame(frame) != nullptr;
    if (isCaught || (frame && WorldErrorHandler() != kNoId)) {
        if (!isCaught) Errors().lastCrashMessage = message;
        OwnedValue exception = MakeException(message, *frame);
        frame->interrupts.Set(Interrupt::kCrashed, !isCaught);
        if (!isCaught) CheckCriticalErrors();
        throw QXException{std::move(exception)};
    }

    if (frame) Errors().lastCrashMessage = message;
    // The message may lie in a string that describing the stack lets go of.
    const std::string line = StrCat("runtime error: ", message, "\n");
    const Report report = NextReport();
    if (report.showsMessage) ServerLogPrintf("%s", line.c_str());
    if (!report.details.empty()) ServerLogPrintf("%s", report.details.c_str());
    CheckCriticalErrors();
    Crash(frame);
}

std::string_view LastCrashMessage() {
    return Errors().lastCrashMessage;
}

void RuntimeErrorF(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = StrFormatV(format, arguments);
    va_end(arguments);
    RuntimeError(message);
}

void ThrowValue(Value value) {
    ProcFrame* frame = FailingFrame();
    if (HasCrashed(frame)) return;
    if (frame && (FindTryFrame(frame) || WorldErrorHandler() != kNoId)) throw QXException{OwnedValue(value)};

    ServerLogPrintf("runtime error: %s\n", std::string(TextOfVar(value, FixedName::kName)).c_str());
    const std::string_view description = TextOfVar(value, FixedName::kDesc);
    if (!description.empty()) ServerLogPuts(description);
    Crash(frame);
}

void RunBehindErrorBarrier(const std::function<void()>& work) {
    const ErrorBarrier barrier;
    work();
}

void ThrowProcStop() {
    ProcFrame* frame = FailingFrame();
    if (!frame) return;
    frame->interrupts.Set(Interrupt::kUnwind);
    throw QXException();
}

std::string FormatBinaryOpText(std::string_view prefix, Value left, std::string_view operation, Value right) {
    const std::string leftText = ShortValueText(left);
    return StrCat(prefix, " ", leftText, " ", operation, " ", ShortValueText(right));
}

ProcFrame* FindTryFrame(ProcFrame* frame) {
    for (; frame && frame != callStack.errorFloor; frame = frame->caller) {
        const FrameExtras* extras = frame->FindExtras();
        if (extras && !extras->tryHandlers.empty()) return frame;
    }
    return nullptr;
}

ProcId WorldErrorHandler() {
    return IsErrorProcRunning() ? kNoId : FindErrorProc();
}

bool IsDescribingError() {
    return Errors().isDescribing;
}

}  // namespace orvak::server
