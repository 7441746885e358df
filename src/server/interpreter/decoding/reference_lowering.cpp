/*
 * Turns the variable references in a proc's code into steps that read or write them. Resolve reads
 * a reference's words and returns a Place, emitting steps for the objects that lead up to it; Load
 * or Store then emits the access itself. The chain and index slots carry the object, list and
 * index between these steps, so a Place has to be used before another reference overwrites them.
 * Loads leave their value on the builder's stack, and stores take theirs from it.
 */
#include "server/interpreter/decoding/reference_lowering.h"

#include <algorithm>

#include "server/interpreter/instructions/data/references.h"
#include "server/procs/proc_lookup.h"
#include "world_format/code/fixed_names.h"
#include "world_format/code/var_reference.h"

namespace orvak::server {
namespace {

using Kind = Place::Kind;

Place SlotPlace(SlotIndex slot) {
    return {.kind = Kind::kSlot, .id = slot};
}

Place ConstantPlace(Value constant) {
    return {.kind = Kind::kConstant, .constant = constant};
}

Place ComputedPlace(InstructionHandler reader, uint32_t id = 0) {
    return {.kind = Kind::kComputed, .id = id, .reader = reader};
}

// Tried on every word, operands included, so a number that happens to be equal counts as well.
// That errs on the careful side: it just makes LoadSlot copy more.
bool Exposes(CodeWord word) {
    return word == static_cast<CodeWord>(VarCode::kArgs) || word == static_cast<CodeWord>(VarCode::kAddressOf);
}

// A place behind a pointer is not direct: its kind then describes the pointer, not the variable it
// leads to.
bool IsDirect(const Place& place, Kind kind) {
    return place.kind == kind && place.dereferences == 0;
}

/// An addition or a subtraction whose result is no operand of its own, so that doing it twice does it once.
bool IsPlainSum(const Step* step) {
    const bool isSum = step && (step->kind == StepKind::kAdd || step->kind == StepKind::kSubtract);
    return isSum && !step->flags.Has(StepFlag::kAssigns) && step->a != step->b && step->a != step->c;
}

}  // namespace

// One answer serves the whole proc. An argument list or a pointer can change a variable with no
// step that names its slot, and this may happen anywhere in the code.
ReferenceLowering::ReferenceLowering(StepBuilder& builder, const DecodedProc& proc)
    : builder(builder), proc(proc), exposesVariables(std::ranges::any_of(proc.code, Exposes)) {}

// For `a.b.c`, `a` is loaded into the chain slot, then `b` is read from it and replaces it, and
// `c` is returned unread so that the caller may load or store it. Since this emits steps and moves
// the cursor, a reference is to be resolved once.
Place ReferenceLowering::Resolve(CodeCursor& cursor) {
    while (static_cast<VarCode>(cursor.Peek()) == VarCode::kChain) {
        cursor.Word();
        Load(Resolve(cursor));
        builder.StoreTo(kChainSlot);
    }
    return ResolveLast(cursor);
}

Place ReferenceLowering::ResolveLast(CodeCursor& cursor) {
    const CodeWord word = cursor.Word();
    switch (static_cast<VarCode>(word)) {
        case VarCode::kUsr: return SlotPlace(kUsrSlot);
        case VarCode::kSrc: return SlotPlace(kSrcSlot);
        case VarCode::kDot: return SlotPlace(kDotSlot);
        case VarCode::kChainObject: return SlotPlace(kChainSlot);
        case VarCode::kIndex: return SlotPlace(kIndexSlot);
        case VarCode::kArgument: return SlotPlace(proc.firstArgumentSlot + cursor.Word());
        case VarCode::kLocal: return SlotPlace(kFirstLocalSlot + cursor.Word());
        case VarCode::kGlobal: return {.kind = Kind::kGlobal, .id = cursor.Word()};
        case VarCode::kListElement: return {.kind = Kind::kElement};
        case VarCode::kTestFlag: return {.kind = Kind::kTestFlag};
        case VarCode::kLiteral: return ConstantPlace(cursor.Constant());
        case VarCode::kWorld: return ConstantPlace(kWorldValue);
        case VarCode::kNull: return ConstantPlace(kNullValue);
        case VarCode::kExpanding: return ComputedPlace(ReadExpanding);
        case VarCode::kArgs: return ComputedPlace(ReadArgumentList);
        case VarCode::kSetName:
        case VarCode::kSetDesc:
        case VarCode::kSetPublic:
        case VarCode::kSetHidden:
        case VarCode::kSetPopupMenu: return ComputedPlace(RefuseRead);
        // The name's word is taken from the cursor before ResolveCall runs, which then finds the
        // argument count next.
        case VarCode::kCallProcByName: return ResolveCall(cursor, NameFromWord(cursor.Word()), false);
        case VarCode::kCallVerbByName: return ResolveCall(cursor, NameFromWord(cursor.Word()), true);
        case VarCode::kCallProcById: return ResolveCall(cursor, NameOfProc(cursor.Word()), false);
        case VarCode::kCallVerbById: return ResolveCall(cursor, NameOfProc(cursor.Word()), true);
        case VarCode::kInitial: return ResolveInitial(cursor);
        case VarCode::kIsSaved: return ResolveIsSaved(cursor);
        case VarCode::kAddressOf: return ResolveAddress(cursor);
        case VarCode::kDereference: {
            Place pointer = Resolve(cursor);
            // Only counted here, since a load follows all the pointers but a store has to stop one
            // short. `**p` gives the place of `p` with 2.
            ++pointer.dereferences;
            return pointer;
        }
        // A word that is no special code is itself the name of a field of the object in the chain
        // slot.
        default: return {.kind = Kind::kField, .id = NameFromWord(word)};
    }
}

Place ReferenceLowering::ResolveCall(CodeCursor& cursor, uint32_t name, bool callsVerb) {
    const CodeWord count = cursor.Word();
    const bool withArglist = count == kArglistCount;
    // With an arglist the stack holds one value, the list, however many arguments it has.
    return {.kind = Kind::kCall,
            .id = name,
            .argumentCount = withArglist ? 1 : count,
            .callsVerb = callsVerb,
            .callsWithArglist = withArglist};
}

Place ReferenceLowering::ResolveInitial(CodeCursor& cursor) {
    const Place variable = Resolve(cursor);
    if (IsDirect(variable, Kind::kField)) return ComputedPlace(ReadInitialField, variable.id);
    if (IsDirect(variable, Kind::kElement)) return ComputedPlace(ReadInitialElement);
    // Other places have no separate initial value to read, so a local, for example, gives its
    // current one.
    return variable;
}

Place ReferenceLowering::ResolveIsSaved(CodeCursor& cursor) {
    const Place variable = Resolve(cursor);
    if (IsDirect(variable, Kind::kField)) return ComputedPlace(ReadFieldIsSaved, variable.id);
    if (IsDirect(variable, Kind::kElement)) return ComputedPlace(ReadElementIsSaved);
    // Loaded and dropped for its effects: a call in the reference still has to run, though the
    // answer is false whatever it returns.
    Load(variable);
    builder.Drop();
    return ConstantPlace(MakeTruthValue(false));
}

Place ReferenceLowering::ResolveAddress(CodeCursor& cursor) {
    const Place variable = Resolve(cursor);
    if (IsDirect(variable, Kind::kSlot)) return ComputedPlace(PointToSlot, variable.id);
    if (IsDirect(variable, Kind::kGlobal)) return ComputedPlace(PointToGlobal, variable.id);
    if (IsDirect(variable, Kind::kField)) return ComputedPlace(PointToField, variable.id);
    if (IsDirect(variable, Kind::kElement)) return ComputedPlace(PointToElement);
    // Calls, constants and places behind a pointer end up here. The refusal is a step, so it
    // happens when the code runs, not while it is translated.
    return ComputedPlace(RefuseAddress);
}

void ReferenceLowering::Load(const Place& place) {
    LoadDirectly(place);
    for (uint32_t followed = 0; followed < place.dereferences; ++followed) {
        // Replaces the pointer on top of the stack with what it points to, so `**p` takes two of
        // these after `p` is loaded.
        builder.EmitGeneral(ReadThroughPointer, 1);
        builder.PushResult();
    }
}

void ReferenceLowering::LoadDirectly(const Place& place) {
    switch (place.kind) {
        case Kind::kSlot: return LoadSlot(place.id);
        case Kind::kConstant: return builder.PushConstant(place.constant);
        case Kind::kElement: return LoadElement({kChainSlot}, {kIndexSlot});
        case Kind::kTestFlag: return Compute(PushTestFlag, 0);
        case Kind::kComputed: return Compute(place.reader, place.id);
        case Kind::kCall: return Call(place);
        case Kind::kGlobal: builder.Emit(StepKind::kLoadGlobal).id = place.id; return builder.PushResult();
        case Kind::kField: {
            const Operand object = builder.TakeChainOperand();
            // The length has a step kind of its own but keeps the handler that reads fields.
            const StepKind kind = place.id == FixedName::kLen ? StepKind::kLoadLength : StepKind::kLoadField;
            builder.Emit(kind, ReadField).id = place.id;
            builder.SetB(object);
            return builder.PushResult();
        }
    }
}

void ReferenceLowering::LoadSlot(SlotIndex slot) {
    const bool changesUnseen = exposesVariables || slot == kChainSlot || slot == kIndexSlot;
    changesUnseen ? builder.PushCopyOf(slot) : builder.PushStandIn(slot);
}

void ReferenceLowering::MarkRowOf(Operand list, Operand index, bool stores) {
    // The cell steps leave the operands of the row's own step alone, so its list may be no temporary.
    const auto isCell = [](const Step& row) { return !row.flags.Has(StepFlag::kConsumesB); };
    // In `grid[x][y]`, the step that loads `grid[x]` is marked so that it can go on to the access
    // of `[y]` behind it. This looks at the latest steps, so it must run before that access is
    // emitted.
    Step* row = builder.LastProducerOf(list);
    if (row && row->kind == StepKind::kLoadElement) {
        row->kind = !isCell(*row) ? StepKind::kLoadRow : stores ? StepKind::kStoreCell : StepKind::kLoadCell;
    }
    Step* earlierRow = builder.ProducerBeforeLastOf(list);
    const Step* sum = builder.LastProducerOf(index);
    // In `grid[x][y + 1]`, the sum lies between the row's load and the access. It must not read
    // the row's slot, as the row's step may work past the sum before that slot is filled.
    if (earlierRow && earlierRow->kind == StepKind::kLoadElement && IsPlainSum(sum) && sum->b != list.slot &&
        sum->c != list.slot) {
        // A store past a sum has no cell form, so it gets the row form, as does a row taken from a
        // temporary list.
        const bool readsCell = !stores && isCell(*earlierRow);
        earlierRow->kind = readsCell ? StepKind::kLoadCellPastSum : StepKind::kLoadRowPastSum;
    }
}

void ReferenceLowering::LoadElement(Operand list, Operand index) {
    MarkRowOf(list, index, false);
    builder.Emit(StepKind::kLoadElement, ReadElement, {list, index});
    builder.SetB(list);
    builder.SetC(index);
    builder.PushResult();
}

void ReferenceLowering::Compute(InstructionHandler reader, uint32_t id) {
    builder.EmitGeneral(reader, 0).id = id;
    builder.PushResult();
}

void ReferenceLowering::Call(const Place& place) {
    if (place.callsVerb || place.callsWithArglist) {
        const InstructionHandler onVerb = place.callsWithArglist ? CallVerbWithArglist : CallVerb;
        // The object of these calls is left in the chain slot, while a plain method call below
        // takes it as an operand.
        builder.EmitGeneral(place.callsVerb ? onVerb : CallMethodWithArglist, place.argumentCount).id = place.id;
    } else {
        const Operand object = builder.TakeChainOperand();
        // A method of one local or constant, as `guard.Think(noise)`, reads it where it lies.
        const bool readsArgument = place.argumentCount == 1 && builder.TopIsStandIn();
        Step& call = readsArgument ? builder.EmitCallReadingOnly(StepKind::kCallMethodReading, CallMethod)
                                   : builder.EmitCall(StepKind::kCallMethod, CallMethod, place.argumentCount);
        // Set before PushResult, while the call is still the step being built.
        call.id = place.id;
        builder.SetB(object);
    }
    builder.PushResult();
}

// The value to be stored is on top of the stack and is taken off it. For a field or an element,
// the object, or the list and index, must already be in the chain and index slots.
void ReferenceLowering::Store(const Place& place) {
    if (place.dereferences > 0) return StoreThroughPointer(place);
    switch (place.kind) {
        case Kind::kSlot: return builder.StoreTo(place.id);
        case Kind::kField: return StoreField(place.id);
        case Kind::kElement: return StoreElement({kChainSlot}, {kIndexSlot});
        case Kind::kGlobal: builder.Emit(StepKind::kStoreGlobal).id = place.id; return builder.SetB(builder.Pop());
        case Kind::kTestFlag: builder.Emit(StepKind::kTest); return builder.SetB(builder.Pop());
        // Constants, calls and computed places cannot be written. The step that refuses takes the
        // value, so the stack's depth stays right for what follows.
        default: builder.EmitGeneral(RefuseWrite, 1);
    }
}

void ReferenceLowering::StoreThroughPointer(Place place) {
    // Follows all the pointers but the last, which is the one written through. For `**p = v`, the
    // count goes from 2 to 1: `p` is loaded and followed once, and the handler gets `v` with the
    // remaining pointer above it.
    --place.dereferences;
    Load(place);
    builder.EmitGeneral(WriteThroughPointer, 2);
}

void ReferenceLowering::StoreField(uint32_t name) {
    const Operand object = builder.TakeChainOperand();
    const Operand value = builder.Pop();
    builder.Emit(StepKind::kStoreField, WriteField, {value}).id = name;
    builder.SetB(object);
    builder.SetC(value);
}

void ReferenceLowering::StoreElement(Operand list, Operand index) {
    const Operand value = builder.Pop();
    MarkRowOf(list, index, true);
    Step& step = builder.Emit(StepKind::kStoreElement, WriteElement, {value, list, index});
    // In the loading steps a is where the result goes, but here it is a third input. Whether it is
    // used up is therefore set by hand.
    step.a = value.slot;
    step.flags.Set(StepFlag::kConsumesA, value.isConsumed);
    builder.SetB(list);
    builder.SetC(index);
}

}  // namespace orvak::server
