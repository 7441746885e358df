#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// A node of the statement being parsed. The shapes are those of the object tree (see `syntax_node.h`) with two
/// differences, which `InsertNode` makes good: there are no aliases, and a call keeps the path that it calls as its own
/// literal, with only the arguments as children.
struct ExprNode {
    Symbol symbol = Symbol::kNone;
    LiteralKind literal = LiteralKind::kNone;
    bool declares = false;  ///< `path` is no literal but leads to the node that the children belong to.
    bool isClause = false;  ///< An operator that is no operand, and so gets no alias.
    float number = 0;
    std::string text;
    SymbolPath path;
    std::vector<ExprNode*> children;
    SourcePosition position;

    /// In place of the children. A node has few, too few to be worth a call to copy them.
    void SetChildren(std::initializer_list<ExprNode*> list) {
        children.clear();
        for (ExprNode* child : list) children.push_back(child);
    }

    bool Is(Symbol wanted) const { return symbol == wanted; }
    bool IsEmpty() const {
        return symbol == Symbol::kNone && literal == LiteralKind::kNone && !declares && children.empty();
    }

    /// An operand that stands for its literal alone, if it has one.
    bool IsLeaf() const { return symbol == Symbol::kNone && !declares && children.empty(); }

    /// A path literal and nothing more.
    bool IsPlainPath() const { return symbol == Symbol::kNone && literal == LiteralKind::kPath && children.empty(); }

    /// The name that a plain path of one name holds; else `Symbol::kNone`.
    Symbol SingleName() const {
        return IsPlainPath() && path.size() == 1 && !IsPathOperator(path[0]) ? path[0] : Symbol::kNone;
    }
};

/// Owns parse nodes, and hands the same ones out again, buffers and all, for the next statement.
class ExprPool {
public:
    ExprNode& New(SourcePosition position, Symbol symbol = Symbol::kNone) {
        if (used == nodes.size()) AddNode();
        ExprNode& node = *nodes[used++];
        node.symbol = symbol;
        node.literal = LiteralKind::kNone;
        node.declares = false;
        node.isClause = false;
        node.text.clear();
        node.path.clear();
        node.children.clear();
        node.position = position;
        return node;
    }

    /// Every node handed out so far may be used again.
    void Recycle() { used = 0; }

    /// The nodes handed out since the last `Recycle`: no expression among them has more.
    size_t InUse() const { return used; }

private:
    /// Only while the pool grows, which it stops doing after the longest statement.
    void AddNode();

    std::vector<std::unique_ptr<ExprNode>> nodes;
    size_t used = 0;
};

}  // namespace orvak::builder
