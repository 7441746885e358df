/*
 * Reaches a global var by name at run time. Both public functions go through FindGlobalVar, which
 * raises the runtime error itself and returns nothing, so a failed read gives null and a failed
 * write changes nothing.
 */
#include "server/builtins/variables/global_vars.h"

#include <algorithm>
#include <optional>
#include <ranges>

#include "server/model/tables/id_arrays.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

struct GlobalVar {
    Value* slot;
    VarFlags flags;
};

std::optional<GlobalVar> FindGlobalVar(StringId name) {
    if (!GetIdArray(world.globalVars)) {
        RuntimeError(StrCat("Cannot read global var ", StringText(name), " by name."));
        return std::nullopt;
    }
    const std::span<const uint32_t> pairs = IdArrayItems(world.globalVars);
    const auto indexes = std::views::iota(uint32_t{0}, static_cast<uint32_t>(pairs.size() / 2));
    const auto nameAt = [&](uint32_t index) { return world.varNames[pairs[2 * index]]; };
    // The array holds two numbers per var, an index into the var tables and the flag bits: 6
    // numbers are 3 vars, and var 1 sits at places 2 and 3. The binary search needs the pairs
    // sorted by name id.
    const auto found = std::ranges::lower_bound(indexes, name, {}, nameAt);
    // The search stops at the first name that is not below the wanted one, which may be a
    // different name.
    if (found == indexes.end() || nameAt(*found) != name) {
        RuntimeError(StrCat("Global var ", StringText(name), " does not exist."));
        return std::nullopt;
    }
    return GlobalVar{&world.varValues[pairs[2 * *found]], VarFlags::FromBits(pairs[2 * *found + 1])};
}

}  // namespace

Value ReadGlobalVarByName(StringId name) {
    const auto global = FindGlobalVar(name);
    return global ? *global->slot : kNullValue;
}

void WriteGlobalVarByName(StringId name, Value value) {
    const auto global = FindGlobalVar(name);
    if (!global) return;
    if (global->flags.Has(VarFlag::kConst)) return RuntimeError(StrCat("Cannot modify ", StringText(name), "."));
    ValueAssign(*global->slot, value);
}

}  // namespace orvak::server
