#pragma once

#include <optional>
#include <span>
#include <string>

#include "server/model/values/script_calls.h"
#include "server/procs/proc_frame.h"
#include "server/procs/proc_lookup.h"

// Calling procs. The plainest forms, `CallProcByName` and `CallProcWithArgs`, are in server/model/script_calls.h.
//
// A result comes with a reference; it is null with `kNoResult` and when a callback takes it. An error in the proc ends
// that proc only, and throws nothing here. A proc that falls asleep gives what its `.` holds.

namespace orvak::server {

/// Who calls, and how.
struct CallOptions {
    Value usr;
    CallFlags flags = kServerQuery;
    NameMatch match = NameMatch::kExact;
    ProcCallback callback;
};

/// Calls the object's proc or verb of this name, or else its built-in method. The arguments stay the caller's.
Value CallProcByName(CallOptions options, StringId name, Value object, std::span<const Value> args = {});

/// What C++ learns of a proc that it called and that was ended by an error that nothing caught: the error's message.
using CrashMessage = std::optional<std::string>;

/// As `CallProcByName`, for C++ that must know whether the proc it entered crashed. A crashed proc gives null.
Value CallProcByNameNotingCrash(CallOptions options, StringId name, Value object, std::span<const Value> args,
                                CrashMessage& crash);

// These take the references of the arguments that they use and leave null in their place; the caller releases the rest.

Value CallProc(Value usr, CallFlags flags, ProcId proc, uint8_t parentLevel, Value src, std::span<Value> args,
               ProcCallback callback = nullptr);
Value CallByNameWithCallback(CallOptions options, StringId name, Value object, std::span<Value> args);

/// `..()` in the proc of this frame.
Value CallParentProc(ProcFrame& frame, CallFlags flags, std::span<Value> args);

/// The flags that `..()` and `.()` hand on.
inline CallFlags InheritedFlags(const ProcFrame& frame) {
    return frame.flags.Without({CallFlag::kNoResult, CallFlag::kByItself});
}

/// Calls the object's proc for this operator, with the running proc's `usr`. Nothing when it has none.
std::optional<OwnedValue> CallOperatorProc(Value object, Opcode opcode, std::span<const Value> args = {});

}  // namespace orvak::server
