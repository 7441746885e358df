/*
 * Compiles `switch`, and the branches that a jump table leads to. SwitchTable first reads the
 * cases, because the table goes into the code ahead of the blocks, and sorts them into single
 * values and ranges. Writing a row leaves a placeholder operand, which is noted in the branch it
 * leads to. CompileBranches then compiles the blocks in order and patches those operands to where
 * the blocks start.
 */
#include "builder/codegen/statements/branches.h"

#include <ranges>
#include <vector>

#include "builder/diagnostics/diagnostics.h"

namespace orvak::builder {
namespace {

/// Collects the cases of a switch, and writes its table.
class SwitchTable {
public:
    explicit SwitchTable(CodeGen& gen) : gen(gen) {}

    // A case is an `if` clause with its block as the next sibling, so a successful read skips one
    // node more. An `else` holds its own statements and is itself the branch's node. If an `if`
    // lacks its block, the node after it is read as a clause of its own.
    void ReadCases(const SyntaxNode& block) {
        for (size_t index = 0; index < block.children.size(); ++index) {
            SyntaxNode& clause = *block.children[index];
            if (clause.Is(Symbol::kIf)) {
                index += ReadCase(clause) ? 1 : 0;
            } else if (clause.Is(Symbol::kElse)) {
                if (otherwise) gen.compile.report.Error(&clause, "duplicate \"else\" clauses");
                otherwise = branches.size();
                branches.push_back({&clause});
            } else {
                gen.compile.report.Error(&clause, "expected \"if\" or \"else\"");
            }
        }
    }

    bool HasCases() const { return !values.empty() || !ranges.empty(); }

    // For `if(1, 2 to 5)` alone this writes kSwitchRanges, a count of 1, the row 2, 5, entry, then
    // a count of 1, the row 1, entry, and last the default entry. Without ranges it writes kSwitch
    // and leaves out the count of ranges.
    void Compile() {
        CodeBuffer& code = gen.code;
        code.Emit(ranges.empty() ? Opcode::kSwitch : Opcode::kSwitchRanges);
        if (!ranges.empty()) EmitRows(ranges);
        EmitRows(values);
        const uint32_t defaultEntry = code.EmitPlaceholder();
        if (otherwise) branches[*otherwise].entries.push_back(defaultEntry);
        // The whole table must be written by now, since the branches are patched from the entries
        // it collected.
        CompileBranches(gen, branches, [](CodeGen& into, SyntaxNode& block) { CompileBlock(into, block); });
        // With no `else`, a value that matches nothing goes on after the last block.
        if (!otherwise) code.PatchHere(defaultEntry);
    }

private:
    // A row names its branch by index, since a pointer would not survive the growth of the vector.
    struct Row {
        size_t branch;
        Value low;
        std::optional<Value> high;
    };

    /// Says whether the case has its block.
    bool ReadCase(const SyntaxNode& clause) {
        SyntaxNode* block = NextSibling(clause);
        if (!IsBlock(block)) {
            gen.compile.report.Error(block ? block : &clause, block ? "expected code block" : "missing block");
            return false;
        }
        // Labels are read before their branch is added, so branches.size() is the index that the
        // branch is about to get.
        for (SyntaxNode* label : clause.children | std::views::reverse) ReadLabel(label->FollowAlias());
        branches.push_back({block});
        return true;
    }

    void ReadLabel(SyntaxNode& label) {
        if (label.Is(Symbol::kTo) && label.children.size() >= 2) return ReadRange(label);
        const std::optional<Value> value = CompileConstantOf(gen, &label);
        if (!value) gen.compile.report.Error(&label, "expected a constant expression");
        // A label that is not constant still gets a row, with null as its value, so the switch is
        // not reported as empty as well.
        values.push_back({branches.size(), value.value_or(kNullValue), std::nullopt});
    }

    void ReadRange(const SyntaxNode& range) {
        const Value low = ReadBound(*range.children[0]);
        const Value high = ReadBound(*range.children[1]);
        // Other bounds than numbers have been reported by ReadBound and are not compared. Equal
        // bounds pass: `3 to 3` is accepted, `5 to 2` is not.
        if (low.IsNumber() && high.IsNumber() && low.AsNumber() > high.AsNumber()) {
            gen.compile.report.Error(&range, "range in switch must be from low to high number");
        }
        if (range.children.size() > 2)
            gen.compile.report.Error(&range.children[2]->FollowAlias(), "step not allowed here");
        ranges.push_back({branches.size(), low, high});
    }

    Value ReadBound(SyntaxNode& bound) {
        const Value value = CompileConstantOf(gen, &bound).value_or(kNullValue);
        if (!value.IsNumber()) gen.compile.report.Error(&bound.FollowAlias(), "expected a constant number");
        return value;
    }

    void EmitRows(const std::vector<Row>& rows) {
        gen.code.Emit(rows.size());
        for (const Row& row : rows) {
            gen.code.EmitValue(row.low);
            if (row.high) gen.code.EmitValue(*row.high);
            branches[row.branch].entries.push_back(gen.code.EmitPlaceholder());
        }
    }

    CodeGen& gen;
    std::vector<Branch> branches;
    std::vector<Row> ranges;
    std::vector<Row> values;
    std::optional<size_t> otherwise;
};

}  // namespace

void CompileBranches(CodeGen& gen, std::span<const Branch> branches, void (*compile)(CodeGen& gen, SyntaxNode&)) {
    const std::span<const AccessStep> cachedAtTable = gen.code.CachedOwner();
    PatchList exits;
    for (const Branch& branch : branches) {
        gen.code.PatchHere(branch.entries);
        // Execution comes here from the table and not from the branch before, so the owner cached
        // at the table is the one that holds.
        gen.code.SetCachedOwner(cachedAtTable);
        compile(gen, *branch.node);
        // The last branch simply runs on, so three branches need two jumps.
        if (&branch != &branches.back()) exits.push_back(gen.code.EmitJump(Opcode::kJump));
    }
    gen.code.PatchHere(exits);
}

SyntaxNode& CompileSwitch(CodeGen& gen, SyntaxNode& node) {
    SyntaxNode* block = NextSibling(node);
    if (!IsBlock(block)) {
        gen.compile.report.Error(&node, "missing switch block");
        return node;
    }
    // Puts the value on the stack ahead of the table that tests it.
    CompileOnlyArgument(gen, node);
    SwitchTable table(gen);
    table.ReadCases(*block);
    if (!table.HasCases()) gen.compile.report.Diagnostic(&node, Warning::kEmptySwitch, "empty switch statement");
    table.Compile();
    return *block;
}

}  // namespace orvak::builder
