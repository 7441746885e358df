/*
 * Answers questions about syntax trees without writing code. Most answers come from walking a tree
 * with AnyNode or from the last step of an access path. The place queries, IsAssignable and
 * IsPointerTarget, descend to the operand that decides, which for a member operator is the right
 * one.
 */
#include "builder/codegen/expressions/expression_queries.h"

#include <algorithm>
#include <initializer_list>

namespace orvak::builder {
namespace {

bool IsOneOf(Symbol symbol, std::initializer_list<Symbol> symbols) {
    return std::ranges::find(symbols, symbol) != symbols.end();
}

// Tests a node before its children and stops at the first match. A node that fails the test does
// not shield what lies below it.
template <typename Test>
bool AnyNode(const SyntaxNode& node, const Test& test) {
    return test(node) || std::ranges::any_of(node.children, [&](SyntaxNode* child) { return AnyNode(*child, test); });
}

bool EndsInStepWith(const NameTables& names, const SyntaxNode& operand, VarFlags flags) {
    const AccessPath* path = GetAccessPath(names, operand.FollowAlias());
    return path && path->back().flags.Has(flags);
}

bool IsVariable(const NameTables& names, const SyntaxNode& node) {
    return node.IsAnonymous() && GetAccessPath(names, node);
}

bool IsPureOperation(Symbol symbol) {
    using enum Symbol;
    // The range depends on the order of the Symbol enum, so a symbol inserted between these two
    // becomes pure without being listed. A symbol found in neither place counts as impure.
    return IsSymbolBetween(symbol, kDotChain, kNullSafeColonTarget) ||
           IsOneOf(symbol, {kNone,   kPlus,   kMinus,  kMultiply, kDivide,   kModulo,    kPower, kRound, kFloor,
                            kCeil,   kTrunc,  kFract,  kIsnan,    kIsinf,    kLog,       kSin,   kCos,   kTan,
                            kArcsin, kArccos, kArctan, kRgb,      kGradient, kNoiseHash, kMin,   kMax});
}

}  // namespace

// In `a.b` the last step needs `a`, unless `b` is a global var. A proc needs its owner even when
// the step has the kGlobal flag, and a path of one step never does.
bool NeedsOwner(std::span<const AccessStep> path) {
    return path.size() > 1 && (!path.back().flags.Has(VarFlag::kGlobal) || path.back().flags.Has(kAnyProcFlags));
}

bool IsGlobalVar(const NameTables& names, const SyntaxNode& operand) {
    return IsVariable(names, operand.FollowAlias()) && EndsInStepWith(names, operand, VarFlag::kGlobal);
}

bool IsSingleVar(const NameTables& names, const SyntaxNode& operand, VarCode code) {
    const SyntaxNode& node = operand.FollowAlias();
    return node.IsAnonymous() && BuiltinVarOf(names, node) == ToUnderlying(code);
}

bool IsPlaceOperator(Symbol symbol) {
    return IsAssignmentOperator(symbol) || IsMemberOperator(symbol) || symbol == Symbol::kIndex ||
           symbol == Symbol::kDereference;
}

// A plain name must be a variable that is not const. An index is refused only on a display list,
// and `::` only if its right side is not a global var. Other member operators are judged by their
// last child, so in `a.b` it is `b` that counts.
bool IsAssignable(const NameTables& names, const SyntaxNode& operand) {
    const SyntaxNode& node = operand.FollowAlias();
    if (node.IsAnonymous()) return IsVariable(names, node) && !EndsInStepWith(names, node, VarFlag::kConst);
    if (node.children.empty()) return false;
    if (node.Is(Symbol::kIndex)) return !EndsInStepWith(names, *node.children.front(), VarFlag::kDisplayList);
    if (node.Is(Symbol::kScope) && !IsGlobalVar(names, *node.children.back())) return false;
    return IsMemberOperator(node.symbol) ? IsAssignable(names, *node.children.back()) : node.Is(Symbol::kDereference);
}

// Unlike IsAssignable, this does not refuse const variables. An assignment or a dereference is
// judged by its first child, so `&(a = b)` depends on `a`.
bool IsPointerTarget(const NameTables& names, const SyntaxNode& operand) {
    const SyntaxNode& node = operand.FollowAlias();
    if (!IsPlaceOperator(node.symbol) || node.children.empty()) return IsVariable(names, node);
    if (node.Is(Symbol::kIndex)) return true;
    if (node.Is(Symbol::kScope)) return IsGlobalVar(names, *node.children.back());
    return IsPointerTarget(names, IsMemberOperator(node.symbol) ? *node.children.back() : *node.children.front());
}

bool IsPureExpression(const SyntaxNode& operand) {
    return !AnyNode(operand, [](const SyntaxNode& node) { return !IsPureOperation(node.symbol); });
}

// Compares structure, not meaning: `a + b` and `b + a` differ, and an alias is not followed.
bool SameTree(const SyntaxNode& a, const SyntaxNode& b) {
    const auto same = [](const SyntaxNode* left, const SyntaxNode* right) { return SameTree(*left, *right); };
    return a.symbol == b.symbol && a.cell.kind == b.cell.kind && a.cell.word == b.cell.word &&
           std::ranges::equal(a.children, b.children, same);
}

// Errs on the side of yes: one index, member operator or path with an owner, at any depth, is
// enough.
bool UsesChainRegister(const NameTables& names, const SyntaxNode& operand) {
    return AnyNode(operand, [&](const SyntaxNode& node) {
        const AccessPath* path = GetAccessPath(names, node);
        return node.Is(Symbol::kIndex) || IsMemberOperator(node.symbol) || (path && NeedsOwner(*path));
    });
}

bool UsesIndexRegister(const SyntaxNode& operand) {
    return AnyNode(operand, [](const SyntaxNode& node) { return node.Is(Symbol::kIndex); });
}

bool ContainsCall(const SyntaxNode& operand) {
    return AnyNode(operand, [](const SyntaxNode& node) {
        using enum Symbol;
        // Excludes just the node itself. AnyNode still goes on to its children, so a call embedded
        // in a text is found.
        if (IsOneOf(node.symbol, {kText, kLink, kKey, kFtp, kMessage, kBrowse, kBrowseRsc, kRun, kOutput}))
            return false;
        return IsInstructionKeyword(node.symbol) || IsBuiltinProc(node.symbol);
    });
}

}  // namespace orvak::builder
