#pragma once

#include <string>
#include <string_view>

#include "server/model/values/script_calls.h"
#include "server/procs/call_stack.h"

// A runtime error goes to the nearest `try` block of the running chain, or else to the world's `Error` proc, or else to
// the log. `RuntimeError` itself is declared in server/model/script_calls.h. Each of these throws, unless no proc is
// running or the running one has crashed already, so write `return RuntimeError(...)`.

namespace orvak::server {

[[gnu::format(printf, 1, 2)]] void RuntimeErrorF(const char* format, ...);

/// The message of the last error that nothing caught and that ended a proc.
std::string_view LastCrashMessage();

/// The `throw` statement.
void ThrowValue(Value value);

/// Ends the running proc without a message, past its `try` blocks.
void ThrowProcStop();

/// "type mismatch: 1 + "a"" and the like.
std::string FormatBinaryOpText(std::string_view prefix, Value left, std::string_view operation, Value right);

enum class StackDetail : bool { kShort, kFull };

/// Where the running proc is and, in full, how it got there. Empty when none is running.
std::string FormatCallStack(StackDetail detail);

/// The nearest frame with an open `try` block that an error in `frame` can reach, itself included.
ProcFrame* FindTryFrame(ProcFrame* frame);

/// The world's `Error` proc; `kNoId` when it has none or that proc is running.
ProcId WorldErrorHandler();

/// Whether an error's report is being made, which may call procs to name the values in it.
bool IsDescribingError();

/// While one lives, errors end no proc that was running before it, and reach none of their `try` blocks.
class ErrorBarrier {
public:
    ErrorBarrier() : outer(std::exchange(callStack.errorFloor, callStack.running)) {}
    ErrorBarrier(const ErrorBarrier&) = delete;
    ~ErrorBarrier() { callStack.errorFloor = outer; }

private:
    ProcFrame* outer;
};

}  // namespace orvak::server
