/*
 * Finds the procs and vars that the dispatch loop may use without a general lookup, answering null
 * for the rest. The method and var finders are the lookups behind the two caches, which keep their
 * answers, nulls included, until `ForgetPreparedProcs` empties both.
 */
#include "server/interpreter/member_cache.h"

#include "server/model/objects/variables.h"
#include "server/model/tables/types.h"
#include "server/procs/execution.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

bool MayBeBuiltinVar(TypeId type, StringId name) {
    using enum FixedName;
    const bool isPlainDatum = GetTypeBaseTag(type) == ValueTag::kDatumType && type != world.settings.clientType;
    // The test goes by name alone, so a declared var with such a name is left out too.
    if (!isPlainDatum) return name < kFixedNameCount;
    return name == kType || name == kParentType || name == kPublic || name == kVars || name == kTag;
}

}  // namespace

MemberCache<DecodedProc, FindInlineMethod> methodCache;
MemberCache<TypeVar, FindInlineVar> varCache;

DecodedProc* FindInlineProc(ProcId proc) {
    FrameLayout* layout = PrepareProc(proc);
    return layout && !layout->isBackground ? static_cast<DecodedProc*>(layout) : nullptr;
}

DecodedProc* FindInlineMethod(TypeId type, StringId name, uint8_t level) {
    return FindInlineProc(FindTypeProc(type, name, level, ProcAliases::kRefused));
}

TypeVar* FindInlineVar(TypeId type, StringId name, uint8_t) {
    return MayBeBuiltinVar(type, name) ? nullptr : FindTypeVar(type, name);
}

void ForgetPreparedProcs() {
    methodCache.Clear();
    varCache.Clear();
}

}  // namespace orvak::server
