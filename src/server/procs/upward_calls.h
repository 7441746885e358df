#pragma once

#include <span>
#include <string_view>

#include "server/model/values/script_calls.h"
#include "server/procs/proc_frame.h"

// This folder's calls upward into the built-ins and the players, which define them. Arguments are only lent.

namespace orvak::server {

struct BuiltinMethodCall {
    Value usr;
    CallFlags flags;
    StringId name = kNoId;
    Value src;
    std::span<const Value> args;  ///< One that is deleted during the call turns null.

    /// The caller calls it with the result afterwards, unless the method has moved it on to a proc and left it empty.
    ProcCallback callback;
};

enum class MethodOutcome : uint8_t {
    kUnknown,  ///< This kind of value has no method of that name.
    kHandled,
    kHandledArgumentList,  ///< And it read its arguments from the list that `kNamedArguments` announces.
};

struct BuiltinMethodResult {
    MethodOutcome outcome = MethodOutcome::kUnknown;
    OwnedValue value;
};

/// Runs the built-in body of a proc that no script overrides, or that an override calls as its parent. `src` is no
/// pointer.
BuiltinMethodResult CallBuiltinMethod(BuiltinMethodCall& call);

/// What a pointer leads to.
OwnedValue ReadPointer(Value pointer);

/// `target << value` and `source >> variable`, where no operator proc applies.
void Output(Value target, Value value, Value control = kNullValue);
OwnedValue DefaultInput(Value source);

/// Replaces the hub's data about every connected player with this key.
void SetClientHubData(std::string_view key, std::string_view data);

}  // namespace orvak::server
