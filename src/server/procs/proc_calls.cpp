/*
 * Starts procs by id, by name, as a parent or as an operator, and falls back to built-in methods
 * where a script has no proc. Calls by name look the proc up in `CallByName`; once a proc is
 * known, `Call` builds its frame and `Start` hands that to the interpreter. Results pass through
 * `HandOver` where no frame is started, while a started frame carries its callback itself. The
 * element type of the argument span decides ownership: mutable arguments are moved out, const ones
 * are copied with a reference.
 */
#include "server/procs/proc_calls.h"

#include <algorithm>
#include <utility>

#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_array.h"
#include "server/procs/call_stack.h"
#include "server/procs/execution.h"
#include "server/procs/named_arguments.h"
#include "server/procs/runtime_errors.h"
#include "server/procs/upward_calls.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

constexpr uint32_t kUndefinedProcErrorVersion = 311;

/// No pointer is followed further, so that one which leads to itself ends in an error.
constexpr int kMostPointerHops = 64;

/// Gives the result to whoever wants it, and returns what is left for the caller.
Value HandOver(OwnedValue result, CallFlags flags, const ProcCallback& callback) {
    // The callback only borrows the result. Unless it is released to the caller below, its owner
    // drops the reference on return.
    if (callback) callback(result.Get());
    return callback || flags.Has(CallFlag::kNoResult) ? kNullValue : result.Release();
}

struct CallTarget {
    Value usr;
    CallFlags flags;
    uint8_t parentLevel;
    Value src;
};

Value Start(ProcFrame& frame, const CallTarget& target, std::string_view fault = {}) {
    // The list has been unpacked by now. Were the flag kept, `InheritedFlags` would hand it on,
    // and a nested call would take its first argument for such a list.
    frame.flags = target.flags.Without(CallFlag::kNamedArguments);
    frame.parentLevel = target.parentLevel;
    ValueIncRef(frame.Usr() = target.usr);
    ValueIncRef(frame.Src() = target.src);
    return ExecuteProc(frame, fault);
}

// Moves the reference into the frame. The null left behind keeps the caller from releasing it a
// second time.
Value Pass(Value& argument) {
    return std::exchange(argument, kNullValue);
}

Value Pass(const Value& argument) {
    ValueIncRef(argument);
    return argument;
}

template <typename Argument>
Value Call(const CallTarget& target, ProcId proc, std::span<Argument> args, ProcCallback&& callback) {
    // No proc is started while the stack is stopping or the running frame is ending. The callback
    // is still called, with an empty result.
    FrameLayout* layout = callStack.isStopping || IsRunningFrameEnding() ? nullptr : PrepareProc(proc);
    if (!layout) return HandOver({}, target.flags, callback);

    if (target.flags.Has(CallFlag::kNamedArguments) && !args.empty()) [[unlikely]] {
        // Only the first argument is read, and it is not moved out, so the caller still has the
        // list to release.
        const BoundFrame bound = BindNamedArguments(*layout, args.front());
        // This must come before `Start`, which gives the frame away: the proc may have ended by
        // the time it returns.
        if (callback) bound.frame.Extras().callback = std::move(callback);
        return Start(bound.frame, target, bound.fault);
    }
    ProcFrame& frame = NewFrame(*layout, static_cast<uint32_t>(args.size()));
    Value* slot = frame.Arguments().data();
    for (Argument& argument : args) *slot++ = Pass(argument);
    if (callback) frame.Extras().callback = std::move(callback);
    return Start(frame, target);
}

enum class UnknownMethod : bool { kIsIgnored, kIsAnError };

/// The end of a call that has found no proc of a script.
Value CallBuiltin(BuiltinMethodCall call, UnknownMethod unknown) {
    if (!HasMethods(call.src) && !call.callback) {
        RuntimeError(StrCat("Cannot execute ", ShortValueText(call.src), ".", StringText(call.name), "()."));
    }
    // With a callback, an object without methods is no error: the callback gets the empty result.
    // Without `kProcs`, built-in methods are not tried at all.
    if (!HasMethods(call.src) || !call.flags.Has(CallFlag::kProcs)) return HandOver({}, call.flags, call.callback);

    // Noted before the call, so that the caller gets null even if the method moves the callback
    // out of `call`.
    const bool hadCallback = call.callback != nullptr;
    BuiltinMethodResult result = CallBuiltinMethod(call);
    const CallFlags flags = hadCallback ? call.flags | CallFlag::kNoResult : call.flags;
    // An owner holds the value through the checks below, so that it is released if one of them
    // throws.
    OwnedValue value = OwnedValue::Adopt(HandOver(std::move(result.value), flags, call.callback));
    // Only calls by name ask for this error. `..()` with nothing above it passes `kIsIgnored` and
    // ends quietly.
    if (result.outcome == MethodOutcome::kUnknown && unknown == UnknownMethod::kIsAnError &&
        WorldVersion() >= kUndefinedProcErrorVersion) {
        RuntimeError(StrCat("undefined proc or verb ", StringText(TypePathStringId(call.src)), "/",
                            StringText(call.name), "().\n"));
    } else if (call.flags.Has(CallFlag::kNamedArguments) && result.outcome != MethodOutcome::kHandledArgumentList) {
        RuntimeError("illegal use of list2args() or named parameters");
    }
    return value.Release();
}

/// Arguments that C++ lends are copied, so that deletion finds them.
Value CallBuiltinByName(CallOptions&& options, StringId name, Value object, std::span<Value> args) {
    return CallBuiltin({options.usr, options.flags, name, object, args, std::move(options.callback)},
                       UnknownMethod::kIsAnError);
}

Value CallBuiltinByName(CallOptions&& options, StringId name, Value object, std::span<const Value> args) {
    ValueArray copies(args);
    // The copies must stay rooted for the whole call, since `EraseObject` can null only the
    // references that it is shown.
    const RootedSpan rooted(copies);
    return CallBuiltinByName(std::move(options), name, object, std::span<Value>(copies));
}

template <typename Argument>
Value CallByName(CallOptions&& options, StringId name, Value object, std::span<Argument> args, int hops = 0) {
    if (options.flags.IsEmpty()) InternalBugPrinter("Missing proc type in CallByNameWithCallback()\n");
    // A pointer to a pointer to an object takes two hops. After 64 the pointer itself is used as
    // the object, which ends the recursion.
    if (object.Is(ValueTag::kPointer) && hops < kMostPointerHops) {
        const RootedValue target(ReadPointer(object));
        return CallByName(std::move(options), name, target.Get(), args, hops + 1);
    }
    const ProcId proc = FindProcByName(options.flags, name, 0, object, options.match);
    if (proc == kNoId) return CallBuiltinByName(std::move(options), name, object, args);
    return Call({options.usr, options.flags, 0, object}, proc, args, std::move(options.callback));
}

/// `..()` in the last override of `operator<<`, whose own arguments are the value, the target and maybe a control.
void OutputAsParent(ProcFrame& frame, std::span<Value> args) {
    const std::span<const Value> own = frame.Arguments();
    // `own[1]` exists, because `CallParentProc` comes here only for frames with at least two
    // arguments.
    const Value target = args.size() > 1 ? args[1] : own[1];
    // When `src` is the world already, its operator is not looked up again, or `..()` in it would
    // call the same proc without end.
    const OperatorProc ofWorld =
        frame.Src() == kWorldValue ? OperatorProc() : FindOperatorProc(kWorldValue, Opcode::kOutput);
    if (!ofWorld) {
        if (!args.empty()) Output(target, args[0], args.size() > 2 ? args[2] : kNullValue);
        return;
    }
    // In a proc called with (v, t, c), `..(x)` passes on (x, t, c). If the proc had only (v, t),
    // the span is cut to two, so that no control is made up.
    const Value completed[] = {args.empty() ? own[0] : args[0], target, own.size() > 2 ? own[2] : kNullValue};
    const std::span<const Value> passed =
        args.size() > 1 ? args : std::span(completed, std::min<size_t>(own.size(), 3));
    ValueDecRef(CallProcWithArgs(frame.Usr(), InheritedFlags(frame), ofWorld.proc, 0, kWorldValue, passed));
}

Value CallBuiltinOperator(ProcFrame& frame, std::span<Value> args) {
    if (frame.layout->name == OperatorProcName(Opcode::kOutput)) OutputAsParent(frame, args);
    if (frame.layout->name != OperatorProcName(Opcode::kInput) || args.empty()) return kNullValue;
    return DefaultInput(args.size() > 1 ? args[1] : frame.Arguments()[1]).Release();
}

}  // namespace

Value CallProc(Value usr, CallFlags flags, ProcId proc, uint8_t parentLevel, Value src, std::span<Value> args,
               ProcCallback callback) {
    return Call({usr, flags, parentLevel, src}, proc, args, std::move(callback));
}

Value CallProcWithArgs(Value usr, CallFlags flags, ProcId proc, uint8_t parentLevel, Value src,
                       std::span<const Value> args) {
    return Call({usr, flags, parentLevel, src}, proc, args, nullptr);
}

Value CallByNameWithCallback(CallOptions options, StringId name, Value object, std::span<Value> args) {
    return CallByName(std::move(options), name, object, args);
}

Value CallProcByName(CallOptions options, StringId name, Value object, std::span<const Value> args) {
    return CallByName(std::move(options), name, object, args);
}

Value CallProcByNameNotingCrash(CallOptions options, StringId name, Value object, std::span<const Value> args,
                                CrashMessage& crash) {
    // Cleared first, so that a crash of an earlier call is not taken for one of this call. The
    // exchange below clears it again for the next.
    callStack.nativeCallCrashed = false;
    const Value result = CallByName(std::move(options), name, object, args);
    if (!std::exchange(callStack.nativeCallCrashed, false)) return result;
    ValueDecRef(result);
    crash = std::string(LastCrashMessage());
    return kNullValue;
}

Value CallProcByName(Value usr, CallFlags flags, StringId name, Value object, std::span<const Value> args) {
    return CallByName({usr, flags}, name, object, args);
}

Value CallParentProc(ProcFrame& frame, CallFlags flags, std::span<Value> args) {
    const StringId name = frame.layout->name;
    // Counted in 32 bits: level 255 leads to 256, which finds no parent, where a `uint8_t` would
    // wrap to 0 and start again at the first override.
    const uint32_t level = frame.parentLevel + 1u;
    const ProcId parent = level <= UINT8_MAX ? FindProcByName(flags, name, level, frame.Src()) : kNoId;
    if (parent != kNoId) return CallProc(frame.Usr(), flags, parent, static_cast<uint8_t>(level), frame.Src(), args);
    if (frame.argCount >= 2 && StringText(name).starts_with("operator")) return CallBuiltinOperator(frame, args);
    return CallBuiltin({frame.Usr(), flags, name, frame.Src(), args}, UnknownMethod::kIsIgnored);
}

std::optional<OwnedValue> CallOperatorProc(Value object, Opcode opcode, std::span<const Value> args) {
    const OperatorProc found = FindOperatorProc(object, opcode);
    // No value means that there is no such proc, which differs from a proc that returned null.
    if (!found) return std::nullopt;
    return OwnedValue::Adopt(CallProcWithArgs(RunningUsr(), kServerQuery, found.proc, 0, object, args));
}

OwnedValue CallTextOperator(Value object) {
    return CallOperatorProc(object, Opcode::kFormat).value_or(OwnedValue());
}

void CallDelProc(Value object) noexcept {
    // An exception that left this `noexcept` function would end the process, so the barrier has to
    // be in place before the call.
    const ErrorBarrier barrier;
    CallProcByName(kNullValue, kServerCall, FixedName::kDel, object);
}

}  // namespace orvak::server
