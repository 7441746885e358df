/*
 * Takes one instruction of a proc's code apart into opcode, stack effect, jump targets and outside
 * names, without running it. DecodeInstruction looks up the opcode's table row and hands its
 * operand shape to OperandReader, whose methods share one cursor, so the order of their reads is
 * the layout of the words. Failures gather in a flag instead of stopping the read at once, so
 * `instruction` is meaningful only after a true result.
 */
#include "world_format/code/instruction_decoder.h"

#include "world_format/code/proc_record.h"
#include "world_format/code/var_reference.h"
#include "world_format/values/value_words.h"

namespace orvak {
namespace {

enum class Access { kRead, kWrite, kCall };

/// Reads the operands of one instruction. Past the end it reads zeros and remembers that it failed.
class OperandReader {
public:
    OperandReader(std::span<const CodeWord> code, uint32_t position, Instruction& instruction)
        : code(code), position(position), instruction(instruction) {}

    bool Read(OperandShape shape) {
        ReadOperands(shape);
        instruction.end = position;
        return !failed;
    }

private:
    using Use = OperandUse::Kind;

    void ReadOperands(OperandShape shape) {
        switch (shape) {
            case OperandShape::kInvalid: failed = true; break;
            case OperandShape::kNone: break;
            case OperandShape::kWord: Word(); break;
            case OperandShape::kText: Id(Use::kString); break;
            case OperandShape::kCount: instruction.count = Short(); break;
            case OperandShape::kProc: Id(Use::kProc); break;
            case OperandShape::kTarget: Target(); break;
            case OperandShape::kConstant: Constant(); break;
            case OperandShape::kRead: Reference(Access::kRead); break;
            case OperandShape::kWrite: Reference(Access::kWrite); break;
            case OperandShape::kCall: Reference(Access::kCall); break;
            case OperandShape::kTextCount: ReadBoth(OperandShape::kText, OperandShape::kCount); break;
            case OperandShape::kCountProc: ReadBoth(OperandShape::kCount, OperandShape::kProc); break;
            case OperandShape::kWordWrite: ReadBoth(OperandShape::kWord, OperandShape::kWrite); break;
            case OperandShape::kCountWrite: ReadBoth(OperandShape::kCount, OperandShape::kWrite); break;
            case OperandShape::kTargetWrite: ReadBoth(OperandShape::kTarget, OperandShape::kWrite); break;
            case OperandShape::kCallPop: CallAndPop(); break;
            case OperandShape::kLoop: Loop(); break;
            case OperandShape::kMembership: instruction.pops += MembershipSourceCount(Kind()); break;
            case OperandShape::kPrompt: Prompt(); break;
            case OperandShape::kCases: Cases(); break;
            case OperandShape::kRangesCases: RangesAndCases(); break;
            case OperandShape::kThresholds: Thresholds(); break;
            case OperandShape::kTargets: Targets(); break;
        }
    }

    void ReadBoth(OperandShape first, OperandShape second) {
        ReadOperands(first);
        ReadOperands(second);
    }

    CodeWord Word() {
        if (position < code.size()) return code[position++];
        failed = true;
        return 0;
    }

    // Gives 0 after any failure, even an earlier one, so a bad row count never starts the loop in
    // Table.
    CodeWord Short() {
        const CodeWord word = Word();
        failed |= word > UINT16_MAX;
        return failed ? 0 : word;
    }

    CodeWord Id(Use kind) {
        // Noted before the read, while `position` is still the index of the id's own word.
        instruction.uses.push_back({kind, position});
        return Word();
    }

    LoopKind Kind() { return static_cast<LoopKind>(Word()); }
    void Target() { instruction.targets.push_back(Short()); }

    void Constant() {
        // The tag read by Id decides the size. A number takes three words, so two more are read
        // after its tag.
        for (uint32_t left = ValueWordCount(Id(Use::kConstant)) - 1; left > 0; --left) Word();
    }

    // The Pop that must follow belongs to this instruction: `end` lies behind it, and the row of
    // CallPathStmt counts neither push nor pop.
    void CallAndPop() {
        Reference(Access::kCall);
        failed |= Word() != static_cast<CodeWord>(Opcode::kPop);
    }

    void Loop() {
        // Read in its own statement because C++ leaves the evaluation order of call arguments
        // open, and the kind comes first.
        const LoopKind kind = Kind();
        instruction.pops += LoopSourceCount(kind, Word());
    }

    void Prompt() {
        ReadBoth(OperandShape::kWord, OperandShape::kWord);
        if (static_cast<SourceKind>(Word()) == SourceKind::kList) ++instruction.pops;
    }

    /// A count, and that many rows that each end in a target.
    template <typename ReadKey>
    CodeWord Table(ReadKey readKey) {
        const CodeWord rows = Short();
        for (CodeWord row = 0; row < rows && !failed; ++row) {
            readKey();
            Target();
        }
        return rows;
    }

    // The default has no row and comes last in `targets`, so two cases give three targets.
    void Cases() {
        Table([this] { Constant(); });
        Target();
    }

    // The ranges have no default of their own; their targets come first, then those of the cases.
    void RangesAndCases() {
        Table([this] { ReadBoth(OperandShape::kConstant, OperandShape::kConstant); });
        Cases();
    }

    void Thresholds() {
        Table([this] { Word(); });
        Target();
    }

    void Targets() {
        // ChooseWeighted pops a weight for each target: three rows make `count` 3, which
        // DecodeInstruction turns into 3 pops.
        instruction.count = Table([] {});
    }

    void Reference(Access access, int depth = 0) {
        failed |= depth > kMaxReferenceDepth;
        // A chain word is followed by a reference to the object, which is only read even when the
        // last step is written. Chains side by side stay in this loop; only nested references add
        // depth, which bounds the recursion.
        while (!failed && position < code.size() && static_cast<VarCode>(code[position]) == VarCode::kChain) {
            ++position;
            Reference(Access::kRead, depth + 1);
        }
        if (!failed) LastStep(access, depth);
    }

    void LastStep(Access access, int depth) {
        const CodeWord word = Word();
        // Such a word is itself the string id of a name; it is already consumed, hence `position -
        // 1`.
        if (!IsVarCode(word)) instruction.uses.push_back({Use::kString, position - 1});
        switch (static_cast<VarCode>(word)) {
            case VarCode::kArgument: Id(Use::kArgument); break;
            case VarCode::kLocal: Id(Use::kLocal); break;
            case VarCode::kGlobal: Id(Use::kGlobal); break;
            case VarCode::kLiteral: Constant(); break;
            // Writing through a pointer still only reads the pointer itself.
            case VarCode::kDereference: Reference(Access::kRead, depth + 1); break;
            case VarCode::kCallProcByName:
            case VarCode::kCallVerbByName: Call(access, Use::kString); break;
            case VarCode::kCallProcById:
            case VarCode::kCallVerbById: Call(access, Use::kProc); break;
            case VarCode::kInitial:
            case VarCode::kIsSaved:
            case VarCode::kAddressOf:
                failed |= access == Access::kWrite;
                Reference(Access::kRead, depth + 1);
                break;
            default: break;
        }
    }

    void Call(Access access, Use callee) {
        failed |= access != Access::kCall;
        Id(callee);
        const CodeWord count = Short();
        // `kArglistCount` means that one list holds the arguments and is popped as a single value;
        // a plain count of 3 adds 3.
        instruction.pops += count == kArglistCount ? 1 : count;
    }

    std::span<const CodeWord> code;
    uint32_t position;
    Instruction& instruction;
    bool failed = false;
};

}  // namespace

bool DecodeInstruction(std::span<const CodeWord> code, uint32_t position, Instruction& instruction) {
    // Failing here leaves `instruction` untouched; a later failure leaves it partly filled.
    if (position >= code.size() || !IsInstruction(code[position])) return false;
    instruction.opcode = static_cast<Opcode>(code[position]);
    const OpcodeInfo& info = DescribeOpcode(instruction.opcode);
    instruction.count = 0;
    instruction.pops = info.pops;
    instruction.pushes = info.pushes;
    instruction.targets.clear();
    instruction.uses.clear();
    if (!OperandReader(code, position + 1, instruction).Read(info.operands)) return false;
    // Has to follow the read, which supplies `count`: SpawnCall with 2 arguments pops 2 + 1 * 2 =
    // 4.
    instruction.pops += info.popsPerCount * instruction.count;
    return true;
}

}  // namespace orvak
