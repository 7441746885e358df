/*
 * Works out what size or how many directions a stream would give by running it on a stack of small
 * facts, one for each icon. Both queries share the loop in `Evaluate`. They differ in the fact
 * they track, in how a push starts one and in how an operation alters it. The size is read from
 * the bottom of the final stack, the directions from its top.
 */
#include "icons/operations/op_stream_shape.h"

#include <algorithm>
#include <vector>

#include "icons/model/icon_directions.h"
#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

using enum IconOpcode;

/// How an evaluation takes an opcode that no operation has.
enum class UnknownOps : uint8_t {
    kTakeOne,     ///< As an operation on the top value that changes nothing.
    kReportSkip,  ///< Reported, and passed over whatever the stack holds.
};

/// Runs the stream on a stack of `Fact`s. `pushed(op)` gives the one for a push, or nothing to fail, and
/// `change(op, icon, operand)` updates that of the icon which an operation changes.
template <typename Fact, typename Pushed, typename Change>
std::optional<std::vector<Fact>> Evaluate(const IconOpStream& stream, Pushed pushed, Change change,
                                          UnknownOps unknown = UnknownOps::kTakeOne) {
    std::vector<Fact> stack;
    ByteReader in(stream.Bytes());
    while (std::optional<IconOp> op = NextIconOp(in)) {
        if (!op->isKnown && unknown == UnknownOps::kReportSkip) {
            ReportUnknownIconOp();
            continue;
        }
        // Too few entries make the whole stream faulty: the size query then gives nothing, and the
        // direction query its maximum.
        if (stack.size() < op->needs) return std::nullopt;
        if (op->needs > 0) {
            // The icon to change is the deepest of the entries needed. With five on the stack and
            // two needed it is entry 3, and its operand entry 4.
            const size_t icon = stack.size() - op->needs;
            // An operation that needs one entry has nothing above the icon, so the index is held
            // at the last entry and the icon stands in as its own operand.
            change(*op, stack[icon], stack[std::min(icon + 1, stack.size() - 1)]);
            stack.resize(icon + 1);
        } else if (op->opcode == kDuplicate) {
            // Not a fault on an empty stack: nothing is needed here, so nothing is added.
            if (!stack.empty()) stack.push_back(Fact(stack.back()));
        } else if (op->isKnown && op->opcode != kNothing) {
            const std::optional<Fact> fact = pushed(*op);
            if (!fact) return std::nullopt;
            stack.push_back(*fact);
        }
    }
    return stack;
}

void ChangeSize(IconOp& op, IconExtent& icon, IconExtent operand) {
    ByteReader& in = op.operands;
    IconExtent changed = icon;
    if (op.opcode == kInsert || op.opcode == kInsertFractional) {
        changed = operand;
    } else if (op.opcode == kScale) {
        // Braces evaluate from left to right, so the width is read before the height.
        changed = {in.ReadI16(), in.ReadI16()};
    } else if (op.opcode == kCrop) {
        const IconExtent corner{in.ReadI16(), in.ReadI16()};
        // The second pair less the first: operands 1, 1, 33, 17 give 32 by 16.
        changed = {in.ReadI16() - corner.width, in.ReadI16() - corner.height};
    }
    // A size that is refused leaves the icon as it was, and the evaluation goes on.
    if (FitsInIcon(changed.width, changed.height) && IsRecordableSize(changed.width, changed.height)) icon = changed;
}

std::optional<int> PushedDirs(IconOp& op) {
    if (op.opcode == kPushNumber) return TruncateToInt32(op.operands.ReadFloat());
    if (op.opcode != kPushRef) return op.opcode == kPushColor ? 1 : 0;
    // The id is read only to reach the byte behind it, which holds the count.
    op.operands.ReadU32();
    return op.operands.ReadU8();
}

void ChangeDirs(IconOp& op, int& icon, int operand) {
    if (op.opcode == kExtract) {
        if (op.operands.ReadI8() >= 0) icon = 1;
    } else if (op.opcode == kInsert || op.opcode == kInsertFractional) {
        const int dir = op.operands.ReadI8();
        if (dir < 0) icon = std::max(icon, operand);
        // A direction the icon already has changes nothing: index 2 of 4 keeps 4. One beyond the
        // last grows the count.
        if (dir >= 0 && dir >= icon) icon = DirCountForIndex(dir);
    } else if (op.opcode == kBlend || op.opcode == kBlendAt) {
        icon = std::max(icon, operand);
    }
}

}  // namespace

std::optional<IconExtent> IconOpStreamSize(const IconOpStream& stream,
                                           const std::function<std::optional<IconExtent>(uint32_t id)>& sizeOf) {
    const auto pushed = [&](IconOp& op) {
        return op.opcode == kPushRef ? sizeOf(op.operands.ReadU32()) : IconExtent();
    };
    // Unknown opcodes are reported by this query alone; `IconOpStreamDirs` takes the default and
    // stays silent.
    const auto stack = Evaluate<IconExtent>(stream, pushed, ChangeSize, UnknownOps::kReportSkip);
    if (!stack) return std::nullopt;
    return stack->empty() ? IconExtent() : stack->front();
}

int IconOpStreamDirs(const IconOpStream& stream) {
    const auto stack = Evaluate<int>(stream, PushedDirs, ChangeDirs);
    if (!stack) return kIconDirectionCount;
    return stack->empty() ? 0 : stack->back();
}

}  // namespace orvak
