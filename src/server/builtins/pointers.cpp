/*
 * Resolves a pointer by looking up its record and choosing by kind: object vars and list items go
 * through the routines for those, while other kinds resolve to a raw slot among the globals or in
 * the frame of a call. Reading and writing take the same path and share one guard on nesting.
 * FollowPointers repeats single reads until the result is no longer a pointer.
 */
#include "server/builtins/pointers.h"

#include "server/builtins/builtin_vars.h"
#include "server/builtins/lists/list_access.h"
#include "server/procs/call_stack.h"

namespace orvak::server {
namespace {

/// A pointer to a var of a pointer, and so on, can be made to lead in a circle.
class PointerHop {
public:
    PointerHop() { ++depth; }
    ~PointerHop() { --depth; }

    /// Null, after the error, for a value that is no pointer or leads too far.
    const PointerRecord* Follow(Value pointer) const {
        const PointerRecord* record = GetPointerRecord(IdIfType(pointer, ValueTag::kPointer));
        // The constructor has already counted this hop, so 256 nested ones pass and the next one
        // fails.
        if (record && depth <= kMostHops) return record;
        RuntimeError("bad pointer");
        return nullptr;
    }

private:
    static constexpr int kMostHops = 256;
    // Shared by all live hops, so it measures how deeply reads and writes are nested in one
    // another, whichever pointers they follow.
    static inline int depth = 0;
};

Value* SlotAt(std::span<Value> slots, uint32_t index) {
    return index < slots.size() ? &slots[index] : nullptr;
}

/// For a pointer to a global or into a call.
Value* FindSlot(const PointerRecord& pointer) {
    if (pointer.kind == PointerKind::kGlobal) return SlotAt(world.varValues, pointer.target.datum);
    // The record names the call by id, not by address, so a call that is gone is simply not found.
    ProcFrame* frame = FindProcContextById(pointer.target.datum);
    if (!frame) return nullptr;
    switch (pointer.kind) {
        case PointerKind::kLocal: return SlotAt(frame->Locals(), pointer.key.datum);
        case PointerKind::kArgument: return SlotAt(frame->Arguments(), pointer.key.datum);
        case PointerKind::kSrc: return &frame->Src();
        case PointerKind::kUsr: return &frame->Usr();
        case PointerKind::kReturnValue: return &frame->Dot();
        default: return nullptr;
    }
}

}  // namespace

OwnedValue ReadPointer(Value pointer) {
    const PointerHop hop;
    const PointerRecord* record = hop.Follow(pointer);
    if (!record) return {};
    if (record->kind == PointerKind::kObjectVar) return ReadBuiltinVar(record->target, record->key.datum);
    if (record->kind == PointerKind::kListItem) return ReadListIndex(record->target, record->key);
    const Value* slot = FindSlot(*record);
    return OwnedValue(slot ? *slot : kNullValue);
}

void WritePointer(Value pointer, Value value) {
    const PointerHop hop;
    const PointerRecord* record = hop.Follow(pointer);
    if (!record) return;
    if (record->kind == PointerKind::kObjectVar) return WriteBuiltinVar(record->target, record->key.datum, value);
    if (record->kind == PointerKind::kListItem) return WriteListIndex(record->target, record->key, value);
    if (Value* slot = FindSlot(*record)) ValueAssign(*slot, value);
}

OwnedValue FollowPointers(Value value) {
    constexpr int kLongestChain = 64;
    OwnedValue target(value);
    for (int hops = 0; target->Is(ValueTag::kPointer); ++hops) {
        // These reads run one after another, so the nesting depth falls back each time and can't
        // catch a circle. A value that is still a pointer after 64 reads counts as endless.
        if (hops == kLongestChain) return {};
        target = ReadPointer(target.Get());
    }
    return target;
}

}  // namespace orvak::server
