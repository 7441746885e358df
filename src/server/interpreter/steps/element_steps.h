#pragma once

#include "server/interpreter/steps/variable_steps.h"

// The steps that read and write the elements of plain lists.

namespace orvak::server {

/// Elements by position or key, and the row that `grid[x][y]` hands on without a reference.
struct ElementSteps : VariableSteps {
    using VariableSteps::VariableSteps;

    /// The element of a list that the loop reads by itself: an item at a number, or the value of another key, which is
    /// null when the key has none. Null for a number that is no position.
    ORVAK_INLINE static const Value* FindElement(const ListRecord& list, Value key) {
        if (key.IsNumber()) return ItemAt(list, key.AsNumber());
        const Value* value = list.associations.FindAgain(key);
        return value ? value : &kNullValue;
    }

    /// Whether the loop writes the list's items by itself. An item that is replaced may be a key, which loses its
    /// association, so items are written only in a list without associations, and loops that read it in place are
    /// told by the handler.
    ORVAK_INLINE static bool WritesItemsInPlace(const ListRecord& list) {
        return (list.associations.Size() | list.walkers) == 0;  // one test, with no branch between the two
    }

    /// The place of an element that the loop writes by itself.
    ORVAK_INLINE static Value* FindWritableElement(ListRecord& list, Value key) {
        if (key.IsNumber()) return WritesItemsInPlace(list) ? ItemAt(list, key.AsNumber()) : nullptr;
        return list.associations.FindAgain(key);
    }

    ORVAK_INLINE Value& SlotAt(SlotIndex slot) const { return frame->Slots()[slot]; }

    /// Releases the operands of this step and of `next` that they use up: the last step of the two first.
    ORVAK_INLINE void DoneWithBoth(const Step& next) const {
        if (next.flags.Has(StepFlag::kConsumesC)) Release(SlotAt(next.c));
        DoneWithOperands();
    }

    /// Puts an element in slot a of the step, or with `next` in that of a later step, and the steps up to that one are
    /// then over too. A counted element waits in the frame meanwhile, where it outlives its list and deletion finds it.
    ORVAK_INLINE void YieldElement(Value value, const Step* next = nullptr) {
        if (!NeedsCounting(value)) {
            next ? DoneWithBoth(*next) : DoneWithOperands();
            pc = next ? next : pc;
            return Yield(value);
        }
        ValueIncRef(frame->result = value);
        next ? DoneWithBoth(*next) : DoneWithOperands();
        pc = next ? next : pc;
        Yield(std::exchange(frame->result, kNullValue));
    }

    /// The element at c of the list in b, where the loop finds it by itself.
    ORVAK_INLINE const Value* QuickElement() const {
        const ListRecord* list = GetList(B());
        return list ? FindElement(*list, C()) : nullptr;
    }

    ORVAK_INLINE void LoadElement() {
        const Value* element = QuickElement();
        element ? YieldElement(*element) : General();
    }

    /// A `LoadElement` whose element the next step, a `JumpIfTrue`, only tests, as `if(!crossed[i])` does: it makes
    /// that jump itself, and the element never passes through a slot. A counted element of an operand that this step
    /// uses up goes to the handler, as a `LoadElement` would, so that it is still released after that operand, as
    /// before.
    ORVAK_INLINE void TestElement() {
        const Value* element = QuickElement();
        const bool isHeld =
            element && NeedsCounting(*element) && pc->flags.Has({StepFlag::kConsumesB, StepFlag::kConsumesC});
        if (!element || isHeld) [[unlikely]]
            return General();
        const bool truth = ValueIsTrue(*element);
        DoneWithOperands();
        ++pc;
        JumpIf(truth);
    }

    ORVAK_INLINE void LoadRow() {
        const Value* element = QuickElement();
        if (!element) return General();
        if (!UseRow(*element, pc[1])) YieldElement(*element);
    }

    ORVAK_INLINE void LoadRowPastSum() {
        const Value* element = QuickElement();
        if (!element) return General();
        if (!AddForRow() || !UseRow(*element, pc[2])) YieldElement(*element);
    }

    // A cell of a list of lists, `grid[x][y]`, where the translator has seen that the list is no temporary: with
    // numbers for both indices, this step and the element step of the row are carried out at once, from the indices
    // where they lie, and no operand needs a release. Anything else goes the way of `LoadRow`. Each number is read
    // apart from its tag, as the step before may have just written them apart, and a load of both at once would wait
    // for those stores to reach the cache.

    /// The row at `index` of the list, where both are plain lists and the index a position. Else null.
    ORVAK_INLINE static ListRecord* RowAt(Value list, const Value& index) {
        const ListRecord* outer = GetList(list);
        const Value* row = outer && index.IsNumber() ? ItemAt(*outer, index.AsNumber()) : nullptr;
        return row ? GetList(*row) : nullptr;
    }

    /// The item of the row at a number, or null.
    ORVAK_INLINE static Value* CellAt(const ListRecord* row, const Value& index) {
        return row && index.IsNumber() ? ItemAt(*row, index.AsNumber()) : nullptr;
    }

    /// Puts the cell in slot a of `next`, the element step whose list the row was, and goes on after that.
    ORVAK_INLINE void YieldCell(Value cell, const Step& next) {
        StoreCopy(SlotAt(next.a), cell);
        pc = &next + 1;
    }

    ORVAK_INLINE void LoadCell() {
        const Step& next = pc[1];
        const Value* cell = CellAt(RowAt(B(), C()), SlotAt(next.c));
        cell ? YieldCell(*cell, next) : LoadRow();
    }

    /// The step after this one adds or subtracts two numbers for the index in the row: that sum stays in a register.
    ORVAK_INLINE void LoadCellPastSum() {
        const Step& sum = pc[1];
        const Value& left = SlotAt(sum.b);
        const Value& right = SlotAt(sum.c);
        const ListRecord* row = RowAt(B(), C());
        if (!row || !left.IsNumber() || !right.IsNumber()) return LoadRowPastSum();
        const float index =
            sum.kind == StepKind::kAdd ? left.AsNumber() + right.AsNumber() : left.AsNumber() - right.AsNumber();
        const Value* cell = ItemAt(*row, index);
        cell ? YieldCell(*cell, pc[2]) : LoadRowPastSum();
    }

    ORVAK_INLINE void StoreCell() {
        const Step& next = pc[1];
        ListRecord* row = RowAt(B(), C());
        Value* cell = row && WritesItemsInPlace(*row) ? CellAt(row, SlotAt(next.c)) : nullptr;
        if (!cell) return LoadRow();
        Store(*cell, Take(SlotAt(next.a), next.flags.Has(StepFlag::kConsumesA)));
        pc = &next + 1;
    }

    ORVAK_INLINE static bool LoadsElement(StepKind kind) {
        static_assert(StepKind::kLoadRow == StepKind(ToUnderlying(StepKind::kLoadElement) + 1) &&
                      StepKind::kLoadRowPastSum == StepKind(ToUnderlying(StepKind::kLoadElement) + 2) &&
                      StepKind::kLoadCell == StepKind(ToUnderlying(StepKind::kLoadElement) + 3) &&
                      StepKind::kLoadCellPastSum == StepKind(ToUnderlying(StepKind::kLoadElement) + 4));
        return static_cast<uint32_t>(ToUnderlying(kind) - ToUnderlying(StepKind::kLoadElement)) <= 4;
    }

    /// Carries out the next step, the addition or subtraction of two numbers that gives the index in this step's row.
    /// False for anything else, which that step does in its turn; doing this one twice leaves the same.
    ORVAK_INLINE bool AddForRow() const {
        const Step& sum = pc[1];
        const Value left = SlotAt(sum.b);
        const Value right = SlotAt(sum.c);
        Value& result = SlotAt(sum.a);
        const bool adds = sum.kind == StepKind::kAdd;
        if (!adds && sum.kind != StepKind::kSubtract) return false;
        if (!left.IsNumber() || !right.IsNumber() || NeedsCounting(result)) return false;
        result = MakeNumberValue(adds ? left.AsNumber() + right.AsNumber() : left.AsNumber() - right.AsNumber());
        return true;
    }

    /// Carries out `next`, which takes the element of this step as its list, without counting a reference to that
    /// list. False when the next step has no quick way with it.
    ORVAK_INLINE bool UseRow(Value row, const Step& next) {
        ListRecord* list = GetList(row);
        if (!list) return false;
        const Value key = SlotAt(next.c);
        if (LoadsElement(next.kind)) {
            const Value* element = FindElement(*list, key);
            if (!element) return false;
            YieldElement(*element, &next);
            return true;
        }
        Value* element = next.kind == StepKind::kStoreElement ? FindWritableElement(*list, key) : nullptr;
        if (!element) return false;
        Store(*element, Take(SlotAt(next.a), next.flags.Has(StepFlag::kConsumesA)));
        DoneWithBoth(next);
        pc = &next + 1;
        return true;
    }

    ORVAK_INLINE void StoreElement() {
        ListRecord* list = GetList(B());
        Value* element = list ? FindWritableElement(*list, C()) : nullptr;
        if (!element) return General();
        Store(*element, TakeA());
        DoneWithOperands();
        ++pc;
    }
};

}  // namespace orvak::server
