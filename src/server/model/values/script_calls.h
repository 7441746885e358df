#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"
#include "server/model/values/value_array.h"
#include "utils/containers/flags.h"

// The model's calls upward into script code. The folders that run procs and built-ins define them. Any call that runs a
// proc may delete objects and resize the map: hold ids or a `RootedValue` across it, never a record.

namespace orvak::server {

/// What a runtime error or `throw` becomes inside a `try` block.
struct QXException {
    OwnedValue value;
};

/// Ends the running proc by throwing. It returns only when no proc is running, so the caller must still fail cleanly.
void RuntimeError(std::string_view message);

/// Runs `work`. A runtime error in it is reported, but neither ends the running proc nor reaches its `try` blocks.
void RunBehindErrorBarrier(const std::function<void()>& work);

enum class CallFlag : uint8_t {
    kVerbs = 0x1,  ///< Looks among the object's verbs.
    kProcs = 0x2,  ///< Looks among its type's procs, and then the built-in methods.
    kNoResult = 0x4,
    kNamedArguments = 0x8,
    kByItself = 0x10,  ///< Made by the server rather than by a proc that waits for it.
    kFollowPointers = 0x20,
};

using CallFlags = Flags<CallFlag>;

/// The server calls a proc and wants its result.
inline constexpr CallFlags kServerQuery{CallFlag::kProcs, CallFlag::kByItself};
/// The server calls a proc and does not.
inline constexpr CallFlags kServerCall{CallFlag::kProcs, CallFlag::kByItself, CallFlag::kNoResult};

/// The arguments stay the caller's. The result comes with a reference, and is null with `kNoResult`.
Value CallProcByName(Value usr, CallFlags flags, StringId name, Value object, std::span<const Value> args = {});
Value CallProcWithArgs(Value usr, CallFlags flags, ProcId proc, uint8_t parentLevel, Value src,
                       std::span<const Value> args = {});

/// Calls the object's `Del`. An error in it is reported and never reaches a `try` block outside it.
void CallDelProc(Value object) noexcept;

/// What the object's `operator""` returns; null when it has none or fails.
OwnedValue CallTextOperator(Value object);

/// Nulls the references that remain to an object which has just been freed, without releasing them. Called for every
/// deletion, mostly with none left. False when fewer were found.
bool EraseObject(Value object, uint32_t referencesLeft);

/// Gives each loop that reads the list's items in place a copy of them as they stand, with a reference each, so that
/// the loop goes on as though it had copied them at its start. Runs no script code.
void CopyItemsForWalkers(struct ListRecord& list);

/// Lets go of the interpreter's cached object, if it is this one.
void ForgetCachedObject(Value object);

/// Hands over every value held by running, sleeping and waiting procs and by the rest of the interpreter.
void VisitScriptValues(class ValueVisitor& visitor);

/// Writes a var as an assignment in a script does.
void WriteBuiltinVar(Value object, StringId name, Value value);

/// A copy of the items of a special list, such as an atom's `contents`.
ValueArray SpecialListItems(Value list);

/// How error messages name a value.
std::string ShortValueText(Value value);

// The running proc. Empty, or 0, when there is none.
std::string_view GetCurrentProcFile();
std::string_view GetCurrentProcName();
uint32_t GetCurrentProcLine();
std::string CallStackText();

/// A call that is running or waiting.
struct ProcInstance {
    ProcId proc = kNoId;
    bool isCurrent = false;
};

std::optional<ProcInstance> DescribeProcInstance(uint32_t instanceId);

}  // namespace orvak::server
