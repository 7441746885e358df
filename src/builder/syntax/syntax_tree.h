#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "builder/syntax/syntax_node.h"
#include "builder/syntax/type_path.h"
#include "platform/memory/handle_space.h"

namespace orvak::builder {

/// The types that every project has. Null until `BuildRootTypes`.
struct RootTypes {
    SyntaxNode* world = nullptr;
    SyntaxNode* datum = nullptr;
    SyntaxNode* atom = nullptr;
    SyntaxNode* movable = nullptr;
    SyntaxNode* mob = nullptr;
    SyntaxNode* obj = nullptr;
    SyntaxNode* image = nullptr;
    SyntaxNode* turf = nullptr;
    SyntaxNode* area = nullptr;
    SyntaxNode* client = nullptr;
    SyntaxNode* savefile = nullptr;
    SyntaxNode* list = nullptr;
};

/// Owns the nodes, their texts and the paths of one project, and does what needs its memory or its indexes: adding and
/// finding children, and following paths and parent types. The compile owns the one tree and hands it to its stages.
class SyntaxTree {
public:
    /// The most children that the parser gives a node.
    static constexpr size_t kMaxChildren = 65535;

    /// How deep the parser lets the tree grow, so that it can be walked recursively.
    static constexpr size_t kMaxDepth = 1000;

    /// The children of one node that share a name.
    struct Namesakes {
        SyntaxNode* first = nullptr;
        SyntaxNode* last = nullptr;
        size_t count = 0;
    };

    SyntaxTree();
    ~SyntaxTree();
    SyntaxTree(const SyntaxTree&) = delete;
    SyntaxTree& operator=(const SyntaxTree&) = delete;

    /// Back to a bare root. Every node and path is gone.
    void Reset();

    /// A node without a parent.
    SyntaxNode& NewNode() { return *new (Allocate(sizeof(SyntaxNode))) SyntaxNode; }

    void Append(SyntaxNode& parent, SyntaxNode& child) {
        ChildList& children = parent.children;
        const uint32_t count = children.count;
        if (count == children.Capacity()) {
            if (count == 0) {
                GiveFirstArray(children);
            } else {
                MoveChildren(children, size_t{count} + 1);
            }
        }
        children.data()[count] = &child;
        children.count = count + 1;

        child.parent = &parent;
        child.index = count;
        child.depth = std::min<uint32_t>(parent.depth + 1, SyntaxNode::kDeepest);
        if (child.Is(Symbol::kVar)) parent.flags.Set(NodeFlag::kHasVarBlock);
        if (child.IsProcBlock()) parent.flags.Set(NodeFlag::kHasProcBlock);
        if (child.Is(Symbol::kParentLink)) parent.flags.Set(NodeFlag::kHasParentLink);
    }
    /// Makes room for `count` children in all, so that they come without outgrown arrays.
    void Reserve(SyntaxNode& parent, size_t count);
    const KeptText& KeepText(std::string_view text);
    Namesakes FindChildren(const SyntaxNode& parent, Symbol name);

    /// Appends a new node, which stands at the given position or else at its parent's.
    SyntaxNode& AddChild(SyntaxNode& parent, Symbol symbol, SourcePosition position) {
        SyntaxNode& child = NewNode();
        child.symbol = symbol;
        child.position = position;
        Append(parent, child);
        return child;
    }
    SyntaxNode& AddChild(SyntaxNode& parent, Symbol symbol) { return AddChild(parent, symbol, parent.position); }

    /// Keeps the text, and makes the node unresolved again.
    void SetTextLiteral(SyntaxNode& node, LiteralKind kind, std::string_view text);

    /// The first or last child with this symbol; null when there is none.
    SyntaxNode* FindChild(const SyntaxNode& parent, Symbol name) { return FindChildren(parent, name).first; }
    SyntaxNode* FindLastChild(const SyntaxNode& parent, Symbol name) { return FindChildren(parent, name).last; }

    /// The children of the node's parent that share its symbol, the node itself among them; 0 for the root.
    size_t CountSameSymbolSiblings(const SyntaxNode& node) {
        return node.parent ? FindChildren(*node.parent, node.symbol).count : 0;
    }

    /// The absolute path of the node, in which a node that has no name of its own stands by its index.
    const TypePath& GetPathIds(const SyntaxNode& node);

    /// The node that the node's path literal names, seen from its parent; null when there is none.
    SyntaxNode* GetValueType(const SyntaxNode& node);

    /// The type that the node's `..` child names, else its parent.
    SyntaxNode* GetParentType(const SyntaxNode& node) {
        return node.flags.Has(NodeFlag::kHasParentLink) ? FollowParentLink(node) : node.parent.Get();
    }

    /// Whether `ancestor` is the type or is reached from it along parent types.
    bool DerivesFrom(const SyntaxNode& type, const SyntaxNode& ancestor);

    /// In the tree's memory, like every node that has children.
    SyntaxNode& root;
    RootTypes types;
    PathTable paths;

private:
    /// As many as the smallest room, of 8 bytes, holds.
    static constexpr size_t kFirstArrayLinks = 2;

    /// The children of a wide node by name. It catches up with new children when it is asked.
    struct NameIndex {
        size_t indexedChildren = 0;
        std::unordered_map<Symbol, Namesakes> byName;
    };

    void MoveChildren(ChildList& children, size_t least);
    /// The array of a node's first child, which most nodes get without a call: most have one or two children.
    void GiveFirstArray(ChildList& children) {
        children.items = platform::HandleSpace::ToHandle(Allocate(kFirstArrayLinks * sizeof(NodeLink)));
        children.capacityShift = std::bit_width(kFirstArrayLinks - 1);
    }
    void AppendPathIds(const SyntaxNode& node, SymbolPath& ids);
    SyntaxNode* FollowParentLink(const SyntaxNode& node);

    /// Room for nodes and child arrays, in pieces cut from the arena, so that most of them take only a bump of a
    /// pointer. `bytes` is a multiple of 8.
    void* Allocate(size_t bytes) {
        if (static_cast<size_t>(roomEnd - roomNext) < bytes) return AllocatePiece(bytes);
        return std::exchange(roomNext, roomNext + bytes);
    }
    void* AllocatePiece(size_t bytes);

    std::pmr::monotonic_buffer_resource arena{&platform::Handles()};
    std::byte* roomNext = nullptr;
    std::byte* roomEnd = nullptr;
    std::unordered_map<const SyntaxNode*, NameIndex> nameIndexes;  ///< Of the nodes with many children.
};

/// Makes the root types that the project has not mentioned, gives them their `parent_type` assignments, and fills
/// `tree.types`. Does nothing the second time.
void BuildRootTypes(SyntaxTree& tree);

enum class PathFlag : uint8_t {
    kUpward = 0x2,      ///< The first name is looked for among the node's children, then its parent's, and so on.
    kDescendant = 0x4,  ///< The first name is looked for among all descendants, depth first.
    kCreate = 0x8,      ///< A name that is not found becomes a new child.
    kAlwaysNew = 0x10,  ///< Every name becomes a new child.
    kNewLast = 0x20,    ///< The last name becomes a new child.
};

/// The node that the path leads to from `start`, or null. Where several nodes fit a name, the first from which the rest
/// of the path can be followed. New nodes stand at `position`.
SyntaxNode* ResolveTypePath(SyntaxTree& tree, const SyntaxNode& start, SymbolSpan path, Flags<PathFlag> flags = {},
                            SourcePosition position = {});
SyntaxNode* ResolveTypePath(SyntaxTree& tree, const SyntaxNode& start, const TypePath& path);
SyntaxNode* ResolveTypePathId(SyntaxTree& tree, const SyntaxNode& start, PathId id);

/// The child with this name, which is made when it is missing.
SyntaxNode& ResolveChild(SyntaxTree& tree, SyntaxNode& parent, Symbol name);

/// What the node's path literal names, searching upward from the node; this finds the label of a `goto`.
SyntaxNode* ResolvePathValue(SyntaxTree& tree, const SyntaxNode& node);

}  // namespace orvak::builder
