/*
 * Compiles a random choice into a jump table with one entry per branch, followed by the branches
 * themselves. `Choices` gathers them with `Add`, and `Compile` then writes fixed thresholds or, if
 * a weight must be computed at run time, the weights. `branches` and `weights` run in parallel, so
 * one index means the same choice in both. Callers check `IsEmpty` before `Compile`.
 */
#include "builder/builtin_calls/random_choices.h"

#include <algorithm>
#include <vector>

#include "builder/builtin_calls/call_forms.h"
#include "builder/codegen/statements/branches.h"
#include "builder/database/definition_ops.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/numbers/conversions.h"

namespace orvak::builder {
namespace {

/// The branches that have a chance, with their weights.
class Choices {
public:
    explicit Choices(CodeGen& gen) : gen(gen) {}

    /// `weight` is null for a choice that was given none.
    void Add(SyntaxNode& node, SyntaxNode* weight, float defaultWeight) {
        const std::optional<Value> constant = weight ? CompileConstantOf(gen, weight) : MakeNumberValue(defaultWeight);
        const float number = ValueToFloat(constant.value_or(kNullValue));
        // Both default weights, 1 and 100, are positive, so a negative number means that `weight`
        // was given and is not null.
        if (number < 0) gen.compile.report.Error(&weight->FollowAlias(), "positive number expected");
        // A constant weight of zero or less leaves no branch at all. A computed one gets its
        // branch, since its value is not known yet.
        if (constant && !(number > 0)) return;
        branches.push_back({&node});
        weights.push_back({constant ? nullptr : weight, number});
    }

    bool IsEmpty() const { return branches.empty(); }

    void Compile(void (*compileBranch)(CodeGen&, SyntaxNode&)) {
        if (std::ranges::any_of(weights, &Weight::expression)) {
            EmitWeightedTable();
        } else {
            EmitThresholdTable();
        }
        CompileBranches(gen, branches, compileBranch);
    }

private:
    struct Weight {
        SyntaxNode* expression;  ///< Null for a constant.
        float number;
    };

    // Pushes a weight for each branch in order, constants included, then writes the count and the
    // entries. One computed weight is enough to bring the whole choice here.
    void EmitWeightedTable() {
        for (const Weight& weight : weights) CompileOperand(gen, weight.expression, MakeNumberValue(weight.number));
        gen.code.Emit(Opcode::kChooseWeighted, branches.size());
        for (Branch& branch : branches) branch.entries.push_back(gen.code.EmitPlaceholder());
    }

    /// Shares of 65535, added up. The last branch takes what is left.
    void EmitThresholdTable() {
        float total = 0;
        for (const Weight& weight : weights) total += weight.number;
        // Needs at least one branch, or the count would wrap around. Weights 1, 2 and 2 give 2,
        // 13107, entry, 39321, entry, entry after the opcode.
        gen.code.Emit(Opcode::kChoose, branches.size() - 1);
        uint32_t threshold = 0;
        for (size_t index = 0; index < branches.size(); ++index) {
            threshold += FloatToU16Clamped(weights[index].number / total * float{UINT16_MAX});
            if (index + 1 < branches.size()) gen.code.Emit(std::min<uint32_t>(threshold, UINT16_MAX));
            branches[index].entries.push_back(gen.code.EmitPlaceholder());
        }
    }

    CodeGen& gen;
    std::vector<Branch> branches;
    std::vector<Weight> weights;
};

// A `prob` with a single child is an ordinary value. With two, the first is the weight and the
// second the value.
bool HasWeight(const SyntaxNode& argument) {
    return argument.FollowAlias().Is(Symbol::kProb) && argument.FollowAlias().children.size() >= 2;
}

void CompileBlockOrStatement(CodeGen& gen, SyntaxNode& node) {
    gen.statement.hadEffect = false;
    if (IsBlock(&node)) {
        CompileBlock(gen, node);
    } else {
        CompileNode(gen, node, Use::kEffect);
    }
}

/// The children of `body`: each a block or statement of weight 1, or a `prob` and the block that it weighs.
void CompileWeightedBlocks(CodeGen& gen, SyntaxNode& body) {
    Choices choices(gen);
    for (size_t index = 0; index < body.children.size(); ++index) {
        SyntaxNode& child = *body.children[index];
        if (!child.Is(Symbol::kProb)) {
            choices.Add(child, nullptr, 1);
        } else if (IsBlock(NextSibling(child))) {
            // The increment steps over the block, which would otherwise be added again with weight
            // 1.
            choices.Add(*body.children[++index], OnlyArgument(gen.compile, child), 1);
        } else {
            gen.compile.report.Error(&child, "missing block");
        }
    }
    if (!choices.IsEmpty()) choices.Compile(CompileBlockOrStatement);
}

/// A `pick` statement over an indented block of `prob` lines, which are no arguments.
bool HasBlockChoices(const SyntaxNode& pick) {
    return std::ranges::any_of(pick.children, [](const SyntaxNode* child) { return IsBlock(child); });
}

}  // namespace

Result CompilePick(CodeGen& gen, SyntaxNode& call, Use use) {
    constexpr float kDefaultWeight = 100;
    if (use == Use::kEffect && HasBlockChoices(call)) {
        CompileWeightedBlocks(gen, call);
        return Result::kNothing;
    }
    if (!HasArguments(gen.compile.report, call, 1, kNoMaximum)) return Result::kFailed;
    // A lone value without a weight is the list to pick from; a lone value with a weight still
    // goes through the table.
    if (call.children.size() == 1 && !HasWeight(*call.children[0])) {
        SyntaxNode* list = OnlyArglist(gen.compile.report, call);
        CompileOperand(gen, list ? list : call.children[0]);
        gen.code.Emit(Opcode::kPickFromList);
        return Result::kOperation;
    }

    Choices choices(gen);
    for (SyntaxNode* argument : call.children) {
        const ChildList& pair = argument->FollowAlias().children;
        const bool hasWeight = HasWeight(*argument);
        // `pair` is read only if there is a weight. With weights 50 and none the total is 150, and
        // the first threshold is 50 / 150 * 65535 = 21845.
        choices.Add(hasWeight ? *pair[1] : *argument, hasWeight ? pair[0] : nullptr, kDefaultWeight);
    }
    if (choices.IsEmpty()) return Fail(gen.compile, call, "positive number expected");
    choices.Compile([](CodeGen& into, SyntaxNode& value) { CompileOperand(into, &value); });
    return Result::kSelection;
}

// Takes the choices from the block after the keyword, or from the keyword's own children if no
// block follows, and returns the node that held them.
SyntaxNode& CompileRandStatement(CodeGen& gen, SyntaxNode& keyword) {
    gen.compile.report.Diagnostic(&keyword, Warning::kNewName,
                                  "The rand statement is being faded out.  Use pick() instead if possible.");
    SyntaxNode& body = IsBlock(NextSibling(keyword)) ? *NextSibling(keyword) : keyword;
    CompileWeightedBlocks(gen, body);
    return body;
}

}  // namespace orvak::builder
