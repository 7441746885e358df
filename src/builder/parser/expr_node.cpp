#include "builder/parser/expr_node.h"

namespace orvak::builder {

void ExprPool::AddNode() {
    nodes.push_back(std::make_unique<ExprNode>());
}

}  // namespace orvak::builder
