#include "builder/parser/expr_node.h"

namespace orvak::builder {

ExprNode& ExprPool::New(SourcePosition position, Symbol symbol) {
    if (used == nodes.size()) nodes.push_back(std::make_unique<ExprNode>());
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

}  // namespace orvak::builder
