/*
 * Turns the opcode list into a table with one row per opcode, found by number. Where an operand
 * decides how many values an instruction takes, two functions work that out from the loop kind and
 * the filter instead.
 */
#include "world_format/code/opcodes.h"

#include <iterator>

#include "world_format/values/input_type.h"

namespace orvak {
namespace {

constexpr OpcodeInfo kOpcodes[] = {
#define ORVAK_OPCODE_ROW(name, number, operands, pops, popsPerCount, pushes, flow) \
    {#name, OperandShape::operands, pops, popsPerCount, pushes, Flow::flow},
    ORVAK_OPCODES(ORVAK_OPCODE_ROW)
#undef ORVAK_OPCODE_ROW
};
// Rows are found by position, and this catches a missing one; it compares counts, not order.
static_assert(std::size(kOpcodes) == kOpcodeCount);

/// A loop ignores this bit of its filter: null never passes one.
constexpr CodeWord kFilterNull = ToUnderlying(InputType::kNull);

}  // namespace

const OpcodeInfo& DescribeOpcode(Opcode opcode) {
    return kOpcodes[static_cast<size_t>(opcode)];
}

uint32_t LoopSourceCount(LoopKind kind, CodeWord filter) {
    switch (kind) {
        // With the null bit masked off, a by-type filter matches whether or not it lets null
        // through. It takes the type value and the list, hence 2.
        case LoopKind::kList: return (filter & ~kFilterNull) == kLoopFilterByType ? 2 : 1;
        case LoopKind::kBlock:
        case LoopKind::kView:
        case LoopKind::kOView:
        case LoopKind::kNumbers:
        case LoopKind::kRange:
        case LoopKind::kORange:
        case LoopKind::kViewers:
        case LoopKind::kOViewers:
        case LoopKind::kHearers:
        case LoopKind::kOHearers: return 2;
        case LoopKind::kBlockXyz: return 6;
        default: return 0;
    }
}

uint32_t MembershipSourceCount(LoopKind kind) {
    if (kind == LoopKind::kList) return 1;
    return kind == LoopKind::kBlock || kind == LoopKind::kNumbers ? 2 : 0;
}

}  // namespace orvak
