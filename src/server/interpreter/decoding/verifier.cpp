/*
 * Turns raw code words into a list of reachable instructions whose operands and jumps are known to
 * be in range. The stack analysis runs first and supplies the depth at each reachable position; a
 * single pass then decodes every instruction, checks its operands and folds source markers into
 * the items after them. Jump targets change from code positions to item indexes only when the list
 * is complete. The first fault ends the work and yields just its position.
 */
#include "server/interpreter/decoding/verifier.h"

#include <algorithm>

#include "world_format/values/value.h"

namespace orvak::server {
namespace {

// Limits are counts, so with 3 locals the words 0 to 2 pass. A proc may also be `kNoId`, which
// stands for none.
bool IsWithinLimits(const OperandUse& use, CodeWord word, const CodeLimits& limits) {
    switch (use.kind) {
        case OperandUse::Kind::kArgument: return word < limits.arguments;
        case OperandUse::Kind::kLocal: return word < limits.locals;
        case OperandUse::Kind::kGlobal: return word < limits.globals;
        case OperandUse::Kind::kProc: return word < limits.procs || word == kNoId;
        case OperandUse::Kind::kConstant: return TagFromByte(static_cast<uint8_t>(word)) <= kLastValueTag;
        case OperandUse::Kind::kString: return true;  // An id without a string reads as the empty text.
    }
    return false;
}

/// Returns whether the instruction was a source marker.
bool FollowMarker(std::span<const CodeWord> words, SourcePosition& source) {
    const auto opcode = static_cast<Opcode>(words[0]);
    if (opcode == Opcode::kDbgFile) source.file = words[1];
    if (opcode == Opcode::kDbgLine) source.line = words[1];
    return opcode == Opcode::kDbgFile || opcode == Opcode::kDbgLine;
}

}  // namespace

VerifiedCode VerifyCode(std::span<const CodeWord> code, const CodeLimits& limits) {
    const StackAnalysis analysis = AnalyseStack(code);
    if (analysis.fault) return {.faultPosition = analysis.fault->position};

    VerifiedCode verified{.deepest = analysis.deepest};
    std::vector<uint32_t> itemAt(code.size());
    // Declared outside the loop so that `source` carries over from the last marker to the
    // instructions behind it.
    CodeItem item;
    for (uint32_t position = 0; position < code.size(); position = item.end) {
        const auto isSound = [&](const OperandUse& use) { return IsWithinLimits(use, code[use.position], limits); };
        // Decoding comes first, as it fills `uses`. Instructions that cannot be reached are
        // checked as well.
        if (!DecodeInstruction(code, position, item) || !std::ranges::all_of(item.uses, isSound)) {
            return {.faultPosition = position};
        }
        // Set before markers are skipped, so a jump to a marker lands on the next item that is
        // kept.
        itemAt[position] = static_cast<uint32_t>(verified.items.size());
        if (FollowMarker(code.subspan(position), item.source) || !analysis.depthAt[position]) continue;
        item.position = position;
        item.depth = *analysis.depthAt[position];
        verified.items.push_back(item);
    }

    // This waits for the whole list, because a forward jump's target has no index yet when the
    // jump is decoded.
    for (CodeItem& jump : verified.items) {
        for (uint32_t& target : jump.targets) target = itemAt[target];
    }
    MarkTargets(verified.items);
    return verified;
}

void MarkTargets(std::span<CodeItem> items) {
    // Old marks are cleared first, so this can be called again after targets have changed.
    for (CodeItem& item : items) item.isTarget = false;
    for (const CodeItem& item : items) {
        for (const uint32_t target : item.targets) items[target].isTarget = true;
    }
}

}  // namespace orvak::server
