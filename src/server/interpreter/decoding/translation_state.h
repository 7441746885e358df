#pragma once

#include <cstdint>
#include <span>

#include "server/interpreter/decoding/code_cursor.h"
#include "server/interpreter/decoding/reference_lowering.h"
#include "server/interpreter/decoding/step_builder.h"
#include "server/interpreter/decoding/verifier.h"
#include "server/interpreter/handler_table.h"

namespace orvak::server {

/// What the parts of a proc's translation share: the proc, its verified items, the steps being built, and the item in
/// hand with the cursor over its operands. Made for one proc and gone with its translation.
///
/// The parts are built on one another, each adding the instructions of one kind: values and operators
/// (`ValueTranslation`), jumps and loops (`FlowTranslation`), calls and returns (`CallTranslation`), and at the top the
/// `Translator`, which walks the items and hands each to its part.
class TranslationState {
protected:
    TranslationState(DecodedProc& proc, std::span<const CodeItem> items)
        : proc(proc), items(items), builder(proc, items.size()), references(builder, proc) {}

    std::span<const CodeWord> WordsOf(const CodeItem& one) const {
        return std::span(proc.code).subspan(one.position, one.end - one.position);
    }
    InstructionHandler Handler() const { return HandlerOf(item->opcode); }
    uint32_t Target() const { return item->targets.front(); }
    SlotIndex TopSlot() const { return builder.StackSlot(builder.Depth() - 1); }
    SlotIndex SaveSlot(uint32_t depth) const { return kFirstLocalSlot + proc.localCount + depth; }

    DecodedProc& proc;
    std::span<const CodeItem> items;
    StepBuilder builder;
    ReferenceLowering references;

    uint32_t index = 0;
    const CodeItem* item = nullptr;
    CodeCursor operands{{}};
    Place lastUpdated;  ///< The variable of the latest compound assignment.
};

}  // namespace orvak::server
