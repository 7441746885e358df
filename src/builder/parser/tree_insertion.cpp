/*
 * Turns parse nodes into nodes of the object tree, recursing from the root of one statement. A
 * declared node first follows or creates its path below the parent, while another is appended
 * under its own symbol. Its literal is copied next, and its children are then inserted below it. A
 * failure travels up as null or false, and the nodes added before it stay in the tree.
 */
#include "builder/parser/tree_insertion.h"

#include <algorithm>

#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

/// How deep the operators of one statement may be nested.
constexpr size_t kMaxInsertionDepth = 50;

/// Whether a node at this index and depth is within the limits of the tree.
bool CheckRoom(const ParseState& state, size_t index, size_t depth, SourcePosition position) {
    if (index >= SyntaxTree::kMaxChildren)
        return state.report.ErrorAt(position, "Maximum number of child nodes exceeded!");
    return depth <= SyntaxTree::kMaxDepth || state.report.ErrorAt(position, "code is nested too deeply");
}

SyntaxNode* ReportNoSuchNode(const ParseState& state, const ExprNode& node) {
    state.report.ErrorAt(node.position, "No such node: %s", PathToText(state.lexer, node.path).c_str());
    return nullptr;
}

// `ResolveTypePath` adds missing nodes without calling `CheckRoom`, so the limits are tested
// afterwards, with the index and depth that the target already has.
SyntaxNode* MergePath(const ParseState& state, const ExprNode& node, SymbolSpan path, SyntaxNode& parent,
                      bool isLastNew) {
    Flags<PathFlag> flags = PathFlag::kCreate;
    flags.Set(PathFlag::kNewLast, isLastNew);
    SyntaxNode* target = ResolveTypePath(state.tree, parent, path, flags, node.position);
    if (!target) return ReportNoSuchNode(state, node);
    return CheckRoom(state, target->index, target->depth, node.position) ? target : nullptr;
}

// Splits the path at the first name that must be new: the part before it is merged into the tree,
// the rest is appended name by name. With `kOnlyMissing`, `obj/var/x` merges `obj` and appends
// `var` and `x`; with `kAll` the merged part is empty.
SyntaxNode* DeclarePath(const ParseState& state, const ExprNode& node, SyntaxNode& parent, NewNames newNames) {
    const auto firstNew = newNames == NewNames::kAll ? node.path.begin() : std::ranges::find(node.path, Symbol::kVar);
    SyntaxNode* target = &parent;
    if (firstNew != node.path.begin()) {
        // Where a `var` splits the path, its last name is in the appended part and new anyway, so
        // the merged part must not get a new last node too.
        const bool isLastNew = newNames == NewNames::kLast && firstNew == node.path.end();
        target = MergePath(state, node, {node.path.begin(), firstNew}, parent, isLastNew);
    }
    for (const Symbol name : SymbolSpan(firstNew, node.path.end())) {
        // After a failure the target stays null and the remaining names are passed over, so one
        // error is reported rather than one for each name.
        if (!target || name == Symbol::kPathSlash) continue;
        target = IsPathOperator(name) ? ReportNoSuchNode(state, node) : AppendNode(state, *target, name, node.position);
    }
    return target;
}

// A node without a literal leaves the target's old one in place, so declaring a merged node again
// without a value does not erase it.
void CopyLiteral(SyntaxTree& tree, const ExprNode& node, SyntaxNode& target) {
    switch (node.literal) {
        case LiteralKind::kNone: return;
        case LiteralKind::kNumber: return target.SetNumberLiteral(node.number);
        case LiteralKind::kPath: return target.SetPathLiteral(tree.paths.Intern(node.path));
        case LiteralKind::kText:
        case LiteralKind::kFile:
        case LiteralKind::kRawText: return tree.SetTextLiteral(target, node.literal, node.text);
        case LiteralKind::kNull: target.literal.SetNull();
    }
}

SyntaxNode* Insert(const ParseState& state, const ExprNode& node, SyntaxNode& parent, NewNames newNames, size_t depth);

bool InsertChildren(const ParseState& state, const ExprNode& node, SyntaxNode& target, size_t depth) {
    if (node.children.empty()) return true;
    // Tested only for nodes with children: a node at depth 50 may still have operands, one at
    // depth 51 may not.
    if (depth > kMaxInsertionDepth) return state.report.ErrorAt(node.position, "infinite macro recursion suspected");
    for (const ExprNode* child : node.children) {
        if (child->IsLeaf()) {
            // Most operands: a node with its literal, and nothing below.
            SyntaxNode* leaf = AppendNode(state, target, Symbol::kNone, child->position);
            if (!leaf) return false;
            CopyLiteral(state.tree, *child, *leaf);
            continue;
        }
        // An operator gets an anonymous holder, but a clause or a node without a symbol goes
        // straight under the target. In `a + b * c`, child 1 of `+` is a holder with `*` below it.
        const bool needsAlias = !child->Is(Symbol::kNone) && !child->isClause;
        SyntaxNode* holder = needsAlias ? AppendNode(state, target, Symbol::kNone, child->position) : &target;
        if (!holder || !Insert(state, *child, *holder, NewNames::kAll, depth + 1)) return false;
    }
    return true;
}

SyntaxNode* Insert(const ParseState& state, const ExprNode& node, SyntaxNode& parent, NewNames newNames, size_t depth) {
    SyntaxNode* target = node.declares ? DeclarePath(state, node, parent, newNames)
                                       : AppendNode(state, parent, node.symbol, node.position);
    if (!target) return nullptr;
    // The literal of a call with arguments goes into an extra anonymous child that is added before
    // them. In a new node it is child 0 and the arguments start at 1.
    const bool isCallWithArguments = node.Is(Symbol::kInvoke) && !node.children.empty();
    // A first child gets an array of one anyway; more would outgrow it.
    const size_t newChildren = node.children.size() + (isCallWithArguments ? 1 : 0);
    // A merged target may have children already, so the new ones are counted on top: two present
    // and a call with three arguments reserve six.
    if (newChildren > 1) state.tree.Reserve(*target, target->children.size() + newChildren);
    CopyLiteral(state.tree, node, isCallWithArguments ? state.tree.AddChild(*target, Symbol::kNone) : *target);
    return InsertChildren(state, node, *target, depth) ? target : nullptr;
}

}  // namespace

SyntaxNode* AppendNode(const ParseState& state, SyntaxNode& parent, Symbol symbol, SourcePosition position) {
    // The new child's index is the present number of children, so the test comes before anything
    // is added.
    return CheckRoom(state, parent.children.size(), parent.depth + 1u, position)
               ? &state.tree.AddChild(parent, symbol, position)
               : nullptr;
}

SyntaxNode* InsertNode(const ParseState& state, const ExprNode& node, SyntaxNode& parent, NewNames newNames) {
    return Insert(state, node, parent, newNames, 1);
}

bool InsertValue(const ParseState& state, const ExprNode& value, SyntaxNode& target) {
    // A value with a symbol is an operator and becomes a child; one without has no node of its
    // own, and its literal and children go to the target itself.
    if (!value.Is(Symbol::kNone)) return InsertNode(state, value, target);
    if (value.literal != LiteralKind::kNone && target.HasLiteral()) {
        state.report.WarningAt(value.position, Warning::kValueChanged, "%s: value changed\n",
                               GetPathString(state.lexer, target).c_str());
    }
    CopyLiteral(state.tree, value, target);
    return InsertChildren(state, value, target, 1);
}

bool DeclareInPlace(const ParseState& state, ExprNode& var, SyntaxNode& scope) {
    const SyntaxNode* declared = DeclarePath(state, var, scope, NewNames::kAll);
    // The path is cut down only after success; a failed declaration leaves it whole.
    if (declared) var.path = {declared->symbol};
    return declared != nullptr;
}

}  // namespace orvak::builder
