#pragma once

#include <cstdint>

#include "server/interpreter/decoding/code_cursor.h"
#include "server/interpreter/decoding/step_builder.h"

namespace orvak::server {

/// Where a variable reference leads, once the chain object has been set for it.
struct Place {
    enum class Kind : uint8_t {
        kSlot,     ///< Slot `id` of the frame.
        kGlobal,   ///< Global var `id`.
        kField,    ///< The chain object's var named `id`.
        kElement,  ///< The chain object, indexed by the index value.
        kTestFlag,
        kConstant,  ///< This and the rest can only be read.
        kComputed,  ///< What `reader` makes of `id`.
        kCall,      ///< The chain object's proc named `id`.
    };

    Kind kind = Kind::kConstant;
    uint32_t id = 0;
    Value constant;
    InstructionHandler reader = nullptr;
    uint32_t dereferences = 0;  ///< How many pointers are followed from there.
    uint32_t argumentCount = 0;
    bool callsVerb = false;
    bool callsWithArglist = false;

    bool IsPlainSlot() const { return kind == Kind::kSlot && dereferences == 0; }
};

/// Turns variable references into steps.
class ReferenceLowering {
public:
    ReferenceLowering(StepBuilder& builder, const DecodedProc& proc);

    /// Reads a reference, and emits the walk along its chain.
    Place Resolve(CodeCursor& cursor);

    /// Pushes what the place holds.
    void Load(const Place& place);

    /// Pops a value into the place.
    void Store(const Place& place);

    /// Pushes an element of a list, and pops a value into one.
    void LoadElement(Operand list, Operand index);
    void StoreElement(Operand list, Operand index);

private:
    Place ResolveLast(CodeCursor& cursor);
    Place ResolveCall(CodeCursor& cursor, uint32_t name, bool callsVerb);
    Place ResolveInitial(CodeCursor& cursor);
    Place ResolveIsSaved(CodeCursor& cursor);
    Place ResolveAddress(CodeCursor& cursor);

    void LoadDirectly(const Place& place);
    void LoadSlot(SlotIndex slot);
    void Compute(InstructionHandler reader, uint32_t id);
    void Call(const Place& place);
    void StoreThroughPointer(Place place);
    void StoreField(uint32_t name);

    /// When the list comes from the step just before, or from the one before a sum that gives the index, that step
    /// hands its row straight to the step that takes it. Where that step's own list is no temporary, it reads the cell
    /// itself, or for a store (`stores`) writes it, unless a sum lies between.
    void MarkRowOf(Operand list, Operand index, bool stores);

    StepBuilder& builder;
    const DecodedProc& proc;

    /// Other code can write this proc's variables, through a pointer or its `args`, so none may stand in on the stack.
    bool exposesVariables;
};

}  // namespace orvak::server
