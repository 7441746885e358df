#pragma once

#include <cstdint>

namespace orvak {

/// The links by which an object hangs in a `RedBlackTree`. Copying an object does not copy them.
class TreeNode {
public:
    enum Side : uint8_t { kLeft, kRight };

    TreeNode() = default;
    TreeNode(const TreeNode&) {}
    TreeNode& operator=(const TreeNode&) { return *this; }

    bool IsLinked() const { return color != Color::kUnlinked; }

private:
    friend class RedBlackTree;
    enum class Color : uint8_t { kRed, kBlack, kUnlinked };

    TreeNode* parent = nullptr;
    TreeNode* children[2] = {};
    TreeNode* neighbors[2] = {};
    Color color = Color::kUnlinked;
};

/// The shape of a balanced search tree whose nodes are also chained in order. It neither owns nor compares its nodes:
/// the caller walks down and says where a new one goes.
class RedBlackTree {
public:
    using Side = TreeNode::Side;

    TreeNode* Root() const { return root; }
    /// The first node for the left side, the last for the right.
    TreeNode* End(Side side) const { return ends[side]; }
    static TreeNode* Child(const TreeNode* node, Side side) { return node->children[side]; }
    /// The node before it in order, or after it.
    static TreeNode* Neighbor(const TreeNode* node, Side side) { return node->neighbors[side]; }

    /// Hangs `node` on a free side of `parent`, which is null in an empty tree.
    void Link(TreeNode* node, TreeNode* parent, Side side);
    void Unlink(TreeNode* node);

private:
    using Color = TreeNode::Color;

    static bool IsRed(const TreeNode* node) { return node && node->color == Color::kRed; }
    static void Adopt(TreeNode* parent, Side side, TreeNode* child);
    void Replace(TreeNode* node, TreeNode* replacement);
    /// Sends `node` down to the given side, raising its other child.
    void Rotate(TreeNode* node, Side down);
    void Chain(TreeNode* before, TreeNode* after);
    void BalanceAfterLink(TreeNode* node);
    void BalanceAfterUnlink(TreeNode* node, TreeNode* parent);

    TreeNode* root = nullptr;
    TreeNode* ends[2] = {};
};

}  // namespace orvak
