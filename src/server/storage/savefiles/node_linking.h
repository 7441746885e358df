#pragma once

#include <vector>

#include "server/storage/savefiles/block_records.h"
#include "server/storage/savefiles/node_tree.h"

namespace orvak::server {

/// What did not fit together in a file.
struct LinkFaults {
    /// Nodes that have no place in the tree, each with all below it. They have no parent.
    std::vector<NodeRef> orphans;
    /// Nodes whose records name other ids than they now have.
    std::vector<SavefileNode*> relinked;
};

/// Builds a tree, which must be empty, from a file's records in the order in which they were read. Whatever they say,
/// each becomes one node, and the result has no loop and no two siblings with one name.
LinkFaults LinkNodes(std::vector<NodeRecord> records, NodeTree& tree, const char* fileName);

}  // namespace orvak::server
