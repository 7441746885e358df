#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/model/values/owned_value.h"
#include "utils/resources/file_memory.h"

namespace orvak::server {

using NodeId = uint32_t;
inline constexpr NodeId kRootNodeId = 0;
inline constexpr NodeId kNoNodeId = UINT32_MAX;

class NodeTree;
struct SavefileNode;

/// Whoever keeps a node while script code runs keeps it this way, and asks `NodeTree::Revive` for it afterwards.
using NodeRef = std::shared_ptr<SavefileNode>;

/// A node's data, as read from the file.
using NodeData = std::shared_ptr<const std::vector<uint8_t>>;

/// Where a node is on file. One that has only been visited has no block.
struct NodePlace {
    BlockPosition block = kNoBlock;
    uint32_t dataPosition = 0;
    uint32_t dataLength = 0;
};

/// One directory of a savefile. Removed from its tree, it still knows the path that it had.
struct SavefileNode : std::enable_shared_from_this<SavefileNode> {
    ~SavefileNode();

    StringId Name() const { return name->datum; }
    /// Below the root, or below the top of a line that is on no path. Counts no further than one beyond the bound, as a
    /// file that was read may hold deeper nodes.
    uint32_t Depth() const;
    /// Hidden nodes are left out of `dir`, and go when their parent's data is replaced.
    bool IsHidden() const;
    NodeId ParentId() const { return parent ? parent->id : kNoNodeId; }
    SavefileNode* FindChild(StringId childName) const;

    const NodeTree* tree = nullptr;  ///< Null once removed.
    NodeId id = kRootNodeId;
    NodeRef parent;
    OwnedValue name{kEmptyTextValue};
    std::map<StringId, SavefileNode*> children;

    /// Its place among its siblings in the text form. A new child takes the lowest that is free.
    uint32_t rank = 0;
    std::vector<uint32_t> freeRanks;  ///< A heap.

    NodePlace place;
    std::weak_ptr<NodeData::element_type> sharedData;  ///< While somebody is reading it.
    uint32_t revision = 0;                             ///< Counts the writes of its data.
    uint32_t generation = 0;                           ///< Counts those that began anew: positions in it end with each.

    bool isLocked = false;        ///< It is to hold an object that has not been written to its end.
    bool isTakingObject = false;  ///< That object's `Write` is running.
};

/// The part of a name that a node can have: 255 bytes, in whole characters.
std::string_view FitNodeName(std::string_view name);

/// "/a/b".
std::string NodePathText(const SavefileNode& node);
/// Whether the node, or one below it, is to hold an object that has not been written to its end: one that a write
/// or removal would take away from under the object's `Write`.
bool HoldsUnfinishedObject(const SavefileNode& top);

/// The path that leads from one node to another of the same tree.
std::string RelativeNodePath(const SavefileNode& from, const SavefileNode& to);

enum class MissingNodes : bool { kFail, kCreate };

/// How deep below the root a directory may be made, in whatever way, and so how deep the text form reads and writes:
/// room for a chain of some 4000 objects, each of which takes two levels, while the indentation of its text, which
/// grows with the square of the depth, stays within tens of megabytes.
inline constexpr uint32_t kMaxNodeDepth = 8192;
inline constexpr std::string_view kMaxNodeDepthText = "no more than 8192 levels of directories";

/// The directories of one file, in memory. It always has a root, and nothing here recurses on its depth.
class NodeTree {
public:
    NodeTree() { Clear(); }
    NodeTree(const NodeTree&) = delete;
    ~NodeTree();

    /// Removes every node, and starts from a new root.
    void Clear();

    SavefileNode& Root() const { return *root; }
    bool Has(const SavefileNode& node) const { return node.tree == this; }

    /// Keeps an id that is on file from being handed out.
    void ReserveId(NodeId id);
    /// `kNoNodeId`, after a report, when none is left.
    NodeId NextId();

    /// The id must be new. A node without a parent is on no path until it is moved.
    SavefileNode& Add(NodeId id, SavefileNode* parent, StringId name);

    // Those that make nodes give null, after a report, when no id is left or the parent is `kMaxNodeDepth` deep.

    SavefileNode* FindOrAddChild(SavefileNode& parent, StringId name);
    /// With a name that no child has yet: ".0", ".1" and so on.
    SavefileNode* AddHiddenChild(SavefileNode& parent);
    /// A leading slash starts at the root. One dot is the same directory, and each further dot the one above.
    SavefileNode* Resolve(SavefileNode& start, std::string_view path, MissingNodes missing);
    /// The node itself or, for one that is not in this tree, the one that has its path.
    SavefileNode* Revive(SavefileNode& node);

    /// When the parent has a child of that name already, the node gets a hidden one.
    void Move(SavefileNode& node, SavefileNode& parent, StringId name);
    /// For a node without children, other than the root.
    void Drop(SavefileNode& leaf);

private:
    void Disown();

    std::unordered_map<NodeId, NodeRef> nodes;
    SavefileNode* root = nullptr;
    NodeId nextId = 1;
};

}  // namespace orvak::server
