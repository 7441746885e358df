/*
 * Answers questions about a node's surroundings by following parent and child links, and writes
 * paths and literals as text. Most searches climb towards the root; finding a left value climbs to
 * a member operator and then descends into its first operand.
 */
#include "builder/syntax/syntax_node.h"

#include <algorithm>

#include "lexer/lexer.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

constexpr size_t kUsualPathLength = 64;

void AppendPathString(const QXLexer& symbols, const SyntaxNode& node, std::string& text) {
    if (node.IsRoot()) return;
    // The parents are written first. An anonymous node appears by its index, so child 2 of
    // `/mob/proc/foo` reads `/mob/proc/foo.2`.
    AppendPathString(symbols, *node.parent, text);
    if (node.IsAnonymous()) {
        text += '.';
        text += std::to_string(node.index);
    } else {
        text += '/';
        text += symbols.GetSymbolName(node.symbol);
    }
}

bool CanNameType(const SyntaxNode& node) {
    return !node.IsAnonymous() && !node.HasLiteral() && !node.Is(Symbol::kVar) && !node.IsProcBlock() &&
           !node.Is(Symbol::kAssign) && !node.IsProcDefinition();
}

}  // namespace

void SyntaxNode::SetPathLiteral(const TypePath& path) {
    literal.SetPath(path);
    ClearDefined();
}

void SyntaxNode::SetNumberLiteral(float number) {
    literal.SetNumber(number);
    ClearDefined();
}

// The setters call this after storing a literal, so that no flag earned with the old value remains
// on the node.
void SyntaxNode::ClearDefined() {
    flags.Clear({NodeFlag::kResolved, NodeFlag::kFinished, NodeFlag::kSubtreeResolved, NodeFlag::kSubtreeFinished});
}

SyntaxNode* SyntaxNode::FindAncestorWithSymbol(Symbol wanted) const {
    const SyntaxNode* node = this;
    while (node && !node->Is(wanted)) node = node->parent;
    return const_cast<SyntaxNode*>(node);
}

bool SyntaxNode::IsInSubtree(const SyntaxNode& other) const {
    // Starting at the parent means that a node does not count as part of its own subtree.
    const SyntaxNode* node = other.parent;
    while (node && node != this) node = node->parent;
    return node != nullptr;
}

// Finds the deepest node on the way up that can name a type and has only such nodes above it. From
// `x` in `/mob/proc/foo/x`, the candidate `x` is dropped at `foo`, and `mob` is the answer. With
// no candidate left, the loop has ended at the root, which is returned.
SyntaxNode& SyntaxNode::GetEnclosingType() const {
    const SyntaxNode* candidate = nullptr;
    const SyntaxNode* node = this;
    for (; !node->IsRoot(); node = node->parent) {
        if (!CanNameType(*node)) {
            candidate = nullptr;
        } else if (!candidate) {
            candidate = node;
        }
    }
    return const_cast<SyntaxNode&>(candidate ? *candidate : *node);
}

const SyntaxNode* FindMemberOperator(const SyntaxNode& member) {
    for (const SyntaxNode* node = &member; node->parent; node = node->parent) {
        // Index 1 is the right operand, so a node on the left side of an operator climbs on to an
        // outer one.
        if (node->index == 1 && IsMemberOperator(node->parent->symbol)) return node->parent;
    }
    return nullptr;
}

const SyntaxNode* FindLeftValue(const SyntaxNode& member) {
    const SyntaxNode* memberOperator = FindMemberOperator(member);
    if (!memberOperator) return nullptr;
    const SyntaxNode* left = &memberOperator->children[0]->FollowAlias();
    while (left->children.size() == 2 && (IsMemberOperator(left->symbol) || IsAssignmentOperator(left->symbol))) {
        // The value of a member access is its right side, that of an assignment its left. For `c`
        // in `a.b.c` the result is `b`; for `z` in `(x = y).z` it is `x`.
        left = &left->children[IsMemberOperator(left->symbol) ? 1 : 0]->FollowAlias();
    }
    return left;
}

void SetLocationTree(SyntaxNode& node, SourcePosition position) {
    node.position = position;
    for (SyntaxNode* child : node.children) SetLocationTree(*child, position);
}

std::string GetPathString(const QXLexer& symbols, const SyntaxNode& node) {
    std::string text;
    // Room for a proc's usual path, so that the text seldom grows.
    text.reserve(kUsualPathLength);
    AppendPathString(symbols, node, text);
    // The root adds no text of its own, so an empty result stands for it.
    if (text.empty()) text = "/";
    return text;
}

std::string LiteralText(const QXLexer& symbols, const SyntaxNode& node) {
    switch (node.literal.Kind()) {
        case LiteralKind::kNumber: return GeneralNumberText(node.literal.Number());
        case LiteralKind::kText: return StrCat("\"", node.literal.Text(), "\"");
        case LiteralKind::kFile: return StrCat("'", node.literal.Text(), "'");
        case LiteralKind::kPath: return PathToText(symbols, node.literal.Path()->ids, &node);
        // Null, raw text and a missing literal all give an empty string.
        default: return "";
    }
}

}  // namespace orvak::builder
