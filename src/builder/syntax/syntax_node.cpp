#include "builder/syntax/syntax_node.h"

#include <algorithm>

#include "builder/syntax/symbol_names.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

void AppendPathIds(const SyntaxNode& node, SymbolPath& ids) {
    if (node.IsRoot()) return;
    AppendPathIds(*node.parent, ids);
    ids.push_back(Symbol::kPathSlash);
    if (!node.IsAnonymous() && node.CountSameSymbolSiblings() == 1) {
        ids.push_back(node.symbol);
    } else {
        ids.insert(ids.end(), {Symbol::kPathIndex, Symbol{node.index}});
    }
}

void AppendPathString(const SyntaxNode& node, std::string& text) {
    if (node.IsRoot()) return;
    AppendPathString(*node.parent, text);
    text += node.IsAnonymous() ? '.' : '/';
    text += node.IsAnonymous() ? std::to_string(node.index) : SymbolName(node.symbol);
}

bool CanNameType(const SyntaxNode& node) {
    return !node.IsAnonymous() && !node.HasLiteral() && !node.Is(Symbol::kVar) && !node.IsProcBlock() &&
           !node.Is(Symbol::kAssign) && !node.IsProcDefinition();
}

}  // namespace

SyntaxNode& SyntaxNode::AddChild(Symbol childSymbol, SourcePosition childPosition) {
    SyntaxTree& tree = Tree();
    SyntaxNode& child = tree.NewNode();
    child.symbol = childSymbol;
    child.position = childPosition;
    tree.Append(*this, child);
    return child;
}

void SyntaxNode::SetPathLiteral(const TypePath& path) {
    literal.SetPath(path);
    ClearDefined();
}

void SyntaxNode::SetNumberLiteral(float number) {
    literal.SetNumber(number);
    ClearDefined();
}

void SyntaxNode::SetTextLiteral(LiteralKind kind, std::string_view text) {
    literal.SetText(kind, Tree().KeepText(text));
    ClearDefined();
}

void SyntaxNode::ClearDefined() {
    flags.Clear({NodeFlag::kResolved, NodeFlag::kFinished, NodeFlag::kSubtreeResolved, NodeFlag::kSubtreeFinished});
}

SyntaxNode* SyntaxNode::FindChild(Symbol name) const {
    return Tree().FindChildren(*this, name).first;
}

SyntaxNode* SyntaxNode::FindLastChild(Symbol name) const {
    return Tree().FindChildren(*this, name).last;
}

size_t SyntaxNode::CountSameSymbolSiblings() const {
    return parent ? Tree().FindChildren(*parent, symbol).count : 0;
}

SyntaxNode* SyntaxNode::FindAncestorWithSymbol(Symbol wanted) const {
    const SyntaxNode* node = this;
    while (node && !node->Is(wanted)) node = node->parent;
    return const_cast<SyntaxNode*>(node);
}

bool SyntaxNode::IsInSubtree(const SyntaxNode& other) const {
    const SyntaxNode* node = other.parent;
    while (node && node != this) node = node->parent;
    return node != nullptr;
}

const TypePath& SyntaxNode::GetPathIds() const {
    SymbolPath ids;
    AppendPathIds(*this, ids);
    if (ids.empty()) ids.push_back(Symbol::kPathSlash);
    return InternPath(ids);
}

std::string SyntaxNode::GetPathString() const {
    std::string text;
    AppendPathString(*this, text);
    return text.empty() ? "/" : text;
}

SyntaxNode* SyntaxNode::GetValueType() const {
    const SyntaxNode& node = FollowAlias();
    const TypePath* path = node.GetPathLiteral();
    return path && node.parent ? ResolveTypePath(*node.parent, *path) : nullptr;
}

SyntaxNode* SyntaxNode::FollowParentLink() const {
    // The link is added after the parse, so it is usually the last child.
    const SyntaxNode* link =
        children.back()->Is(Symbol::kParentLink) ? children.back() : FindLastChild(Symbol::kParentLink);
    return link->GetValueType();
}

bool SyntaxNode::DerivesFrom(const SyntaxNode& ancestor) const {
    const SyntaxNode* type = this;
    while (type && type != &ancestor) type = type->GetParentType();
    return type != nullptr;
}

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
        if (node->index == 1 && IsMemberOperator(node->parent->symbol)) return node->parent;
    }
    return nullptr;
}

const SyntaxNode* FindLeftValue(const SyntaxNode& member) {
    const SyntaxNode* memberOperator = FindMemberOperator(member);
    if (!memberOperator) return nullptr;
    const SyntaxNode* left = &memberOperator->children[0]->FollowAlias();
    while (left->children.size() == 2 && (IsMemberOperator(left->symbol) || IsAssignmentOperator(left->symbol))) {
        left = &left->children[IsMemberOperator(left->symbol) ? 1 : 0]->FollowAlias();
    }
    return left;
}

void SetLocationTree(SyntaxNode& node, SourcePosition position) {
    node.position = position;
    for (SyntaxNode* child : node.children) SetLocationTree(*child, position);
}

std::string LiteralText(const SyntaxNode& node) {
    switch (node.literal.Kind()) {
        case LiteralKind::kNumber: return GeneralNumberText(node.literal.Number());
        case LiteralKind::kText: return StrCat("\"", node.literal.Text(), "\"");
        case LiteralKind::kFile: return StrCat("'", node.literal.Text(), "'");
        case LiteralKind::kPath: return PathToText(node.literal.Path()->ids, &node);
        default: return "";
    }
}

}  // namespace orvak::builder
