#include "utils/containers/trees/red_black_tree.h"

#include <initializer_list>

namespace orvak {
namespace {

using Side = TreeNode::Side;
constexpr Side kLeft = TreeNode::kLeft;
constexpr Side kRight = TreeNode::kRight;

Side Opposite(Side side) {
    return side == kLeft ? kRight : kLeft;
}

/// `child` may be null, if its sibling is not.
Side SideOf(const TreeNode* child, const TreeNode* parent) {
    return RedBlackTree::Child(parent, kLeft) == child ? kLeft : kRight;
}

}  // namespace

void RedBlackTree::Link(TreeNode* node, TreeNode* parent, Side side) {
    TreeNode* beyond = parent ? parent->neighbors[side] : nullptr;
    Chain(side == kLeft ? beyond : parent, node);
    Chain(node, side == kLeft ? parent : beyond);

    node->parent = parent;
    node->children[kLeft] = node->children[kRight] = nullptr;
    node->color = Color::kRed;
    (parent ? parent->children[side] : root) = node;
    BalanceAfterLink(node);
}

void RedBlackTree::Unlink(TreeNode* node) {
    // A node with two children is stood in for by its successor, whose own place is the one that is given up.
    TreeNode* leaver = node->children[kLeft] && node->children[kRight] ? node->neighbors[kRight] : node;
    TreeNode* orphan = leaver->children[leaver->children[kLeft] ? kLeft : kRight];
    TreeNode* orphanParent = leaver->parent == node ? leaver : leaver->parent;
    const bool lostBlack = !IsRed(leaver);
    Replace(leaver, orphan);

    if (leaver != node) {
        Replace(node, leaver);
        leaver->color = node->color;
        for (const Side side : {kLeft, kRight}) Adopt(leaver, side, node->children[side]);
    }
    Chain(node->neighbors[kLeft], node->neighbors[kRight]);
    node->color = Color::kUnlinked;
    if (lostBlack) BalanceAfterUnlink(orphan, orphanParent);
}

void RedBlackTree::Adopt(TreeNode* parent, Side side, TreeNode* child) {
    parent->children[side] = child;
    if (child) child->parent = parent;
}

void RedBlackTree::Replace(TreeNode* node, TreeNode* replacement) {
    (node->parent ? node->parent->children[SideOf(node, node->parent)] : root) = replacement;
    if (replacement) replacement->parent = node->parent;
}

void RedBlackTree::Rotate(TreeNode* node, Side down) {
    TreeNode* riser = node->children[Opposite(down)];
    Replace(node, riser);
    Adopt(node, Opposite(down), riser->children[down]);
    Adopt(riser, down, node);
}

void RedBlackTree::Chain(TreeNode* before, TreeNode* after) {
    (before ? before->neighbors[kRight] : ends[kLeft]) = after;
    (after ? after->neighbors[kLeft] : ends[kRight]) = before;
}

/// Mends the one fault that a new red node can make: a red parent.
void RedBlackTree::BalanceAfterLink(TreeNode* node) {
    while (IsRed(node->parent)) {
        TreeNode* parent = node->parent;
        TreeNode* grandparent = parent->parent;
        const Side side = SideOf(parent, grandparent);
        TreeNode* uncle = grandparent->children[Opposite(side)];
        grandparent->color = Color::kRed;
        if (IsRed(uncle)) {
            parent->color = uncle->color = Color::kBlack;
            node = grandparent;
            continue;
        }
        if (SideOf(node, parent) != side) Rotate(parent, side);
        grandparent->children[side]->color = Color::kBlack;
        Rotate(grandparent, Opposite(side));
        break;
    }
    root->color = Color::kBlack;
}

/// The paths through `node`, which may be null, are one black node short.
void RedBlackTree::BalanceAfterUnlink(TreeNode* node, TreeNode* parent) {
    for (; parent && !IsRed(node); node = parent, parent = node->parent) {
        const Side near = SideOf(node, parent);
        const Side far = Opposite(near);
        if (IsRed(parent->children[far])) {
            parent->children[far]->color = Color::kBlack;
            parent->color = Color::kRed;
            Rotate(parent, near);
        }

        TreeNode* sibling = parent->children[far];
        if (!IsRed(sibling->children[near]) && !IsRed(sibling->children[far])) {
            sibling->color = Color::kRed;
            continue;
        }
        if (!IsRed(sibling->children[far])) {
            Rotate(sibling, far);
            sibling = sibling->parent;
        }
        sibling->color = parent->color;
        parent->color = sibling->children[far]->color = Color::kBlack;
        Rotate(parent, near);
        return;
    }
    if (node) node->color = Color::kBlack;
}

}  // namespace orvak
