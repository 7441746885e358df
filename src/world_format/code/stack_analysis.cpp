/*
 * Goes through the code twice: first straight from start to end, to mark where instructions begin,
 * then along the control flow from word 0, with a list of positions still to follow. A position is
 * listed when it is first reached, with the depth recorded for it, and a later arrival must bring
 * the same depth. The first fault found ends the walk and is the one reported.
 */
#include "world_format/code/stack_analysis.h"

#include <algorithm>
#include <utility>

#include "world_format/code/instruction_decoder.h"

namespace orvak {
namespace {

class StackAnalyser {
public:
    explicit StackAnalyser(std::span<const CodeWord> code) : code(code), startsInstruction(code.size()) {
        result.depthAt.resize(code.size());
    }

    StackAnalysis Run() && {
        FindInstructions();
        // Runs even after a failed first pass, as Fail keeps the earlier fault. Empty code fails
        // here, since there is no word 0.
        Reach(0, 0, {});
        while (!result.fault && !pending.empty()) {
            const uint32_t position = pending.back();
            pending.pop_back();
            Follow(position);
        }
        return std::move(result);
    }

private:
    void Fail(uint32_t position, std::string_view reason) {
        if (!result.fault) result.fault = CodeFault{position, reason};
    }

    void FindInstructions() {
        if (code.size() > kMaxCodeWords) return Fail(0, "too much code");
        for (uint32_t position = 0; position < code.size(); position = instruction.end) {
            if (!DecodeInstruction(code, position, instruction)) return Fail(position, "bad instruction");
            startsInstruction[position] = true;
        }
    }

    void Follow(uint32_t position) {
        if (!DecodeInstruction(code, position, instruction)) return Fail(position, "bad instruction");
        StackDepth depth = *result.depthAt[position];
        if (depth.values < instruction.pops) return Fail(position, "stack underflow");
        // A negative difference comes out right in unsigned arithmetic: 3 values, 2 popped and 1
        // pushed leave 2.
        depth.values += instruction.pushes - instruction.pops;

        const Opcode opcode = instruction.opcode;
        if (opcode == Opcode::kCacheSave || opcode == Opcode::kIndexSave) ++depth.savedRegisters;
        if (opcode == Opcode::kCacheRestore || opcode == Opcode::kIndexRestore) {
            if (depth.savedRegisters-- == 0) return Fail(position, "nothing to restore");
        }

        const Flow flow = DescribeOpcode(opcode).flow;
        // Comes before the depth is raised below, as the extra value exists on the jump only.
        // After the last instruction this reports a bad jump, so code cannot run off its end.
        if (flow != Flow::kStop && flow != Flow::kJump) Reach(position, instruction.end, depth);
        if (flow == Flow::kBranchKeeping || flow == Flow::kTry) ++depth.values;
        for (const uint32_t target : instruction.targets) Reach(position, target, depth);
    }

    void Reach(uint32_t from, uint32_t target, StackDepth depth) {
        if (target >= code.size() || !startsInstruction[target]) return Fail(from, "bad jump");
        std::optional<StackDepth>& known = result.depthAt[target];
        if (known && *known != depth) return Fail(target, "unbalanced stack");
        // Ends loops: an instruction is followed once, however many jumps reach it.
        if (known) return;
        known = depth;
        result.deepest.values = std::max(result.deepest.values, depth.values);
        result.deepest.savedRegisters = std::max(result.deepest.savedRegisters, depth.savedRegisters);
        pending.push_back(target);
    }

    std::span<const CodeWord> code;
    std::vector<bool> startsInstruction;
    std::vector<uint32_t> pending;
    Instruction instruction;
    StackAnalysis result;
};

}  // namespace

StackAnalysis AnalyseStack(std::span<const CodeWord> code) {
    return StackAnalyser(code).Run();
}

}  // namespace orvak
