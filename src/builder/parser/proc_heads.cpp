/*
 * Rewrites a call expression read outside any proc into a declaration, in place on its expression
 * nodes, and inserts the result into the syntax tree. InsertProcHead sorts the call's children
 * into arguments and a return type, and passes each argument through ShapeParameter, which first
 * lets TakeClauses strip its trailing clauses. The insertion comes last, so a rejected head leaves
 * the tree as it was. In-place operators without a written return type get their default
 * afterwards, on the finished node.
 */
#include "builder/parser/proc_heads.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <utility>

#include "builder/diagnostics/diagnostics.h"
#include "builder/parser/tree_insertion.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

/// In the order in which they stand under an argument.
constexpr std::array kClauses = {Symbol::kIn, Symbol::kAs, Symbol::kAssign};

constexpr std::string_view kInPlaceOperators[] = {
    "+=", "-=", "%=", "%%=", "*=", "/=", "&=", "|=", "^=", ">>=", "<<=", ":=", "++", "--"};

/// Peels `= value`, `as type` and `in list` off the parameter, into the children of `clauses`.
ExprNode* TakeClauses(ExprNode* parameter, ExprNode& clauses) {
    std::array<ExprNode*, kClauses.size()> found{};
    for (;;) {
        const size_t slot = static_cast<size_t>(std::ranges::find(kClauses, parameter->symbol) - kClauses.begin());
        // A second clause of the same kind ends the loop too, and stays on top of the returned
        // expression.
        if (slot == kClauses.size() || found[slot]) break;
        found[slot] = std::exchange(parameter, parameter->children[0]);
        found[slot]->children.erase(found[slot]->children.begin());
        found[slot]->isClause = true;
    }
    // Slots of absent clauses are null. Copying in slot order gives the children one fixed order,
    // however the source arranged them.
    std::ranges::copy_if(found, std::back_inserter(clauses.children), [](const ExprNode* clause) { return clause; });
    return parameter;
}

/// The declaration of the argument, with its name on top; null when it is none.
ExprNode* ShapeParameter(ExprNode* parameter, ExprPool& pool) {
    ExprNode& clauses = pool.New(parameter->position);
    parameter = TakeClauses(parameter, clauses);
    // However many index levels there are, they add one `list` at the front of the path; what
    // stands in the brackets is not kept.
    const bool isList = parameter->Is(Symbol::kIndex);
    while (parameter->Is(Symbol::kIndex)) parameter = parameter->children[0];
    if (!parameter->IsPlainPath()) return nullptr;

    SymbolPath& path = parameter->path;
    // Slashes go first so that `var` is found at the front: `/var/mob/x` becomes `mob`, `x`. An
    // operator still left after that, such as a dot, rejects the argument, as does a path that was
    // only `var`.
    std::erase(path, Symbol::kPathSlash);
    if (!path.empty() && path[0] == Symbol::kVar) path.erase(path.begin());
    if (path.empty() || std::ranges::any_of(path, IsPathOperator)) return nullptr;
    if (isList) path.insert(path.begin(), Symbol::kList);

    parameter->declares = true;
    parameter->literal = LiteralKind::kNone;
    if (!clauses.children.empty()) parameter->SetChildren({&clauses});
    return parameter;
}

bool IsInPlaceOperator(const QXLexer& lexer, Symbol name) {
    std::string_view text = ViewOf(lexer.GetSymbolName(name));
    return ConsumePrefix(text, "operator") && std::ranges::find(kInPlaceOperators, text) != std::end(kInPlaceOperators);
}

/// `a += b` assigns what the proc returns to `a`, so by default it returns its own object.
void ReturnSrcByDefault(SyntaxTree& tree, SyntaxNode& proc) {
    const SyntaxNode& type = proc.GetEnclosingType();
    // A proc directly under the root has no enclosing type to name, so it gets only the
    // assignment.
    if (!type.IsRoot()) tree.AddChild(proc, Symbol::kReturnType).SetPathLiteral(tree.GetPathIds(type));
    SyntaxNode& assignment = tree.AddChild(proc, Symbol::kAssign);
    for (const Symbol name : {Symbol::kPathDot, Symbol::kSrc}) {
        tree.AddChild(assignment, Symbol::kNone).SetPathLiteral(tree.paths.Intern({&name, 1}));
    }
}

}  // namespace

SyntaxNode* InsertProcHead(const ParseState& state, ExprNode& head, SyntaxNode& parent, ExprPool& pool) {
    ExprNode& arguments = pool.New(head.position);
    arguments.declares = true;
    arguments.path = {Symbol::kVar, Symbol::kArg};
    ExprNode* returnType = nullptr;
    for (ExprNode* child : head.children) {
        if (child->Is(Symbol::kReturnType)) {
            returnType = child;
        } else if (ExprNode* parameter = ShapeParameter(child, pool)) {
            arguments.children.push_back(parameter);
        } else {
            // The loop goes on after a bad argument, so one pass reports them all, and the proc is
            // still defined without them.
            state.report.ErrorAt(child->position, "bad argument definition");
        }
    }
    if (IsPathOperator(head.path.back()) || std::ranges::count(head.path, Symbol::kPathIndex) > 0) {
        state.report.ErrorAt(head.position, "invalid proc definition");
        return nullptr;
    }

    head.symbol = Symbol::kNone;
    head.literal = LiteralKind::kNone;
    head.declares = true;
    // This replaces the call's own children, so the arguments and return type must have been
    // collected by now. The return type then follows the arguments.
    head.SetChildren({&arguments});
    if (returnType) head.children.push_back(returnType);
    SyntaxNode* proc = InsertNode(state, head, parent, NewNames::kLast);
    if (proc && !returnType && IsInPlaceOperator(state.lexer, proc->symbol)) ReturnSrcByDefault(state.tree, *proc);
    return proc;
}

}  // namespace orvak::builder
