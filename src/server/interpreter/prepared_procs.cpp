/*
 * Decodes a proc when it is first asked for, keeps the layout in the proc's record, and backs the
 * method cache's misses.
 */
#include "server/interpreter/prepared_procs.h"

#include "server/interpreter/decoding/translator.h"
#include "server/model/tables/types.h"
#include "server/procs/execution.h"

namespace orvak::server {

MethodCache methodCache;

FrameLayout* PrepareProc(ProcId id) {
    Proc* proc = GetProcRecord(id);
    if (!proc) return nullptr;
    if (!proc->prepared) proc->prepared = DecodeProc(id, *proc);
    return static_cast<FrameLayout*>(proc->prepared.get());
}

void ForgetPreparedProcs() {
    methodCache.Clear();
}

SourcePosition PositionOf(const ProcFrame& frame) {
    return ProcOf(frame).InfoOf(frame.pc).source;
}

DecodedProc* FindInlineProc(ProcId proc) {
    FrameLayout* layout = PrepareProc(proc);
    // Background procs give null as well, so call steps fall back to `General`.
    return layout && !layout->isBackground ? static_cast<DecodedProc*>(layout) : nullptr;
}

DecodedProc* MethodCache::LookUp(TypeId type, StringId name, uint8_t level) {
    // `Find` stores a null answer too, so a failed lookup is not repeated while its entry stays.
    return FindInlineProc(FindTypeProc(type, name, level, ProcAliases::kRefused));
}

}  // namespace orvak::server
