#pragma once

#include <cstdint>

#include "server/model/values/script_calls.h"
#include "world_format/code/opcodes.h"

// Which proc a name means for a value. Each lookup gives `kNoId` when there is none.

namespace orvak::server {

enum class NameMatch : bool {
    kLoose,  ///< Also the last part of a proc's path, in any letter case.
    kExact,
};

/// Whether a method can be called on the value at all: an object, the world, a list or a savefile.
bool HasMethods(Value value);

/// Whether its type can define procs, operator procs among them.
constexpr bool CanHaveProcs(Value value) {
    using enum ValueTag;
    return IsAtomTag(value.tag) || value.Is(kDatum) || value.Is(kClient) || value.Is(kImage) || value.Is(kWorld);
}

/// `kVerbs` looks among the object's verbs and `kProcs` among its type's procs. `level` overrides are passed over.
ProcId FindProcByName(CallFlags flags, StringId name, uint32_t level, Value object,
                      NameMatch match = NameMatch::kExact);

/// The verbs that an atom or a client offers, as its appearance lists them.
IdArrayId OwnVerbs(Value object);

/// `kNoId` for a proc that does not exist.
StringId NameOfProc(ProcId proc);

/// "+" for Add and so on; empty for an opcode that is no operator.
std::string_view OperatorText(Opcode opcode);

/// "operator" and that text.
StringId OperatorProcName(Opcode opcode);

struct OperatorProc {
    ProcId proc = kNoId;
    bool isFallback = false;

    explicit operator bool() const { return proc != kNoId; }
};

/// The object's proc for this operator, or else for the other one.
OperatorProc FindOperatorProc(Value object, Opcode opcode, std::optional<Opcode> fallback = std::nullopt);

/// `hascall`: whether the value has a proc, a verb or a built-in method of this name.
bool HasCallable(Value value, StringId name);

}  // namespace orvak::server
