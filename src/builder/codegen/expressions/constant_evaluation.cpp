/*
 * Finds the constant value of an expression by compiling it into a scratch CodeGen and running the
 * result through EvaluateCode, with a short cut for literals. The scratch code is dropped
 * afterwards, so nothing is added to a proc being compiled.
 */
#include "builder/codegen/expressions/constant_evaluation.h"

#include "builder/codegen/expressions/constant_expressions.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/codegen/node_compiler.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {

std::optional<Value> EvaluateConstant(const Generation& compile, const SyntaxNode& node) {
    SyntaxNode* operand = &node.FollowAlias();
    // An `=` with one child is the clause of a declaration, and that child is its value. An `=`
    // with two children stays as it is and is compiled as an expression.
    if (operand->Is(Symbol::kAssign) && operand->children.size() == 1) operand = operand->children[0];
    if (operand->IsEmpty()) return std::nullopt;
    if (operand->IsAnonymous()) {
        if (const std::optional<Value> literal = CellConstant(*operand)) return literal;
    }

    CodeGen gen(compile);
    gen.isEvaluating = true;
    const CodeBuffer::Mark start = gen.code.SaveMark();
    CompileOperand(gen, operand);
    return EvaluateCode(compile, gen.code.Since(start));
}

std::optional<Value> ExpectConstant(const Generation& compile, const SyntaxNode& node) {
    const std::optional<Value> value = EvaluateConstant(compile, node);
    if (!value) compile.report.Error(&node.FollowAlias(), "expected a constant expression");
    return value;
}

// Gives kNoId for a path that ends in a proc, and for a built-in step whose id is a var code
// rather than a name.
StringId VarNameOf(const Generation& compile, const SyntaxNode& node) {
    const AccessPath* path = GetAccessPath(compile.names, node);
    if (!path || path->back().flags.Has(kAnyProcFlags)) return kNoId;
    const AccessStep& step = path->back();
    return step.flags.Has(VarFlag::kBuiltin) && IsVarCode(step.id) ? kNoId : NameOfVarStep(compile, step);
}

}  // namespace orvak::builder
