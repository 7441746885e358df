/*
 * Keeps the nodes of a savefile as a tree with unique ids and unique names among siblings. The
 * tree's id map owns the nodes, each node holds a counted reference to its parent, and parents
 * know their children only by plain pointers, so attaching and detaching must keep both sides in
 * step. A removed node that is still held elsewhere keeps its parent, which lets `Revive` find its
 * way back. New nodes by name go through `FindOrAddChild`, which enforces the depth limit, while
 * `Add` trusts its caller.
 */
#include "server/storage/savefiles/node_tree.h"

#include <algorithm>
#include <functional>
#include <ranges>
#include <unordered_set>
#include <vector>

#include "server/model/values/strings.h"
#include "server/storage/savefiles/file_errors.h"
#include "utils/numbers/random.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

constexpr size_t kMaxNameLength = UINT8_MAX;
constexpr NodeId kLastCountedId = kNoNodeId - 1;
constexpr int kRandomIdTries = 100;

OwnedValue UnusedHiddenName(const SavefileNode& parent) {
    // Starts at the number of children, which is often free: with 3 children it tries ".3", then
    // ".4". It ends because a node has finitely many children.
    for (size_t number = parent.children.size();; ++number) {
        OwnedValue name(InternStringValue("." + std::to_string(number)));
        if (!parent.FindChild(name->datum)) return name;
    }
}

void Attach(SavefileNode& node, SavefileNode& parent) {
    node.rank = static_cast<uint32_t>(parent.children.size());
    // The lowest rank that was given up is used first. After 1 is freed from the ranks 0, 1 and 2,
    // the next child gets 1 and the one after it 3. Without gaps, the number of children is the
    // next rank.
    if (!parent.freeRanks.empty()) {
        std::ranges::pop_heap(parent.freeRanks, std::greater());
        node.rank = parent.freeRanks.back();
        parent.freeRanks.pop_back();
    }
    node.parent = parent.shared_from_this();
    parent.children.emplace(node.Name(), &node);
}

// Finds the entry by the node's name, so it must run before a rename. The node keeps its `parent`,
// although the parent no longer lists it.
void Detach(const SavefileNode& node) {
    if (!node.parent) return;
    node.parent->children.erase(node.Name());
    node.parent->freeRanks.push_back(node.rank);
    std::ranges::push_heap(node.parent->freeRanks, std::greater());
}

std::string_view TakeComponent(std::string_view& path) {
    const std::string_view component = FitNodeName(path.substr(0, path.find('/')));
    path.remove_prefix(component.size());
    ConsumePrefix(path, "/");
    return component;
}

/// Climbs from both in turn, so that the cost is that of the way between them.
const SavefileNode* CommonAncestor(const SavefileNode* a, const SavefileNode* b) {
    // Answers the common case of a direct child without building the set.
    if (b->parent.get() == a) return a;
    std::unordered_set<const SavefileNode*> passed;
    for (; a || b; std::swap(a, b)) {
        if (!a) continue;
        if (!passed.insert(a).second) return a;
        a = a->parent.get();
    }
    return nullptr;
}

/// Adds the names from below `ancestor` down to `node`.
void AppendNames(std::string& path, const SavefileNode* ancestor, const SavefileNode* node) {
    std::vector<StringId> names;
    // Stops at the ancestor or at the top node, whose name is left out. The names come out deepest
    // first and are added in reverse.
    for (; node != ancestor && node->parent; node = node->parent.get()) names.push_back(node->Name());
    for (const StringId name : names | std::views::reverse) {
        if (!path.empty()) path += '/';
        path += StringText(name);
    }
}

}  // namespace

/// A long line of removed nodes is let go in a loop, since their destructors would nest as deep.
SavefileNode::~SavefileNode() {
    while (parent.use_count() == 1) parent = NodeRef(std::move(parent->parent));
}

uint32_t SavefileNode::Depth() const {
    uint32_t depth = 0;
    // Climbs at most one level past the limit, which is enough to tell that a node is too deep and
    // keeps the cost bounded.
    for (const SavefileNode* above = parent.get(); above && depth <= kMaxNodeDepth; above = above->parent.get()) {
        ++depth;
    }
    return depth;
}

bool SavefileNode::IsHidden() const {
    return StringText(Name()).starts_with('.');
}

SavefileNode* SavefileNode::FindChild(StringId childName) const {
    const auto found = children.find(childName);
    return found == children.end() ? nullptr : found->second;
}

std::string_view FitNodeName(std::string_view name) {
    constexpr size_t kMostContinuationBytes = 3;
    if (name.size() <= kMaxNameLength) return name;
    // The byte at `length` is the first to be cut. While it continues a character, the cut moves
    // back, by at most 3 bytes: a character of 3 bytes that starts at byte 254 is dropped whole,
    // and 254 bytes remain.
    size_t length = kMaxNameLength;
    while (length > kMaxNameLength - kMostContinuationBytes && IsUtf8Continuation(name[length])) --length;
    return name.substr(0, length);
}

bool HoldsUnfinishedObject(const SavefileNode& top) {
    // A list of pending nodes replaces recursion, so the depth of the tree does not matter to the
    // stack. The top node counts too.
    std::vector<const SavefileNode*> pending{&top};
    while (!pending.empty()) {
        const SavefileNode* node = pending.back();
        pending.pop_back();
        if (node->isLocked) return true;
        for (const auto& [name, child] : node->children) pending.push_back(child);
    }
    return false;
}

std::string NodePathText(const SavefileNode& node) {
    std::string names;
    AppendNames(names, nullptr, &node);
    return "/" + names;
}

std::string RelativeNodePath(const SavefileNode& from, const SavefileNode& to) {
    const SavefileNode* ancestor = CommonAncestor(&from, &to);
    std::string path;
    if (!ancestor || !ancestor->parent) {
        path = "/";
    } else {
        // One step up for each level from `from` to the ancestor: from /a/b/c to /a/d the ancestor
        // is a, and the result is "../../d".
        for (const SavefileNode* node = &from; node != ancestor; node = node->parent.get()) {
            path += path.empty() ? ".." : "/..";
        }
    }
    AppendNames(path, ancestor, &to);
    return path;
}

NodeTree::~NodeTree() {
    Disown();
}

void NodeTree::Clear() {
    Disown();
    nextId = 1;
    root = &Add(kRootNodeId, nullptr, kEmptyTextValue.datum);
}

void NodeTree::Disown() {
    // Nodes that are still held elsewhere outlive the tree, so they must lose their pointers to it
    // and to children that may be freed next. This is done for all nodes before the first is let
    // go.
    for (const auto& [id, node] : nodes) {
        node->tree = nullptr;
        node->children.clear();
    }
    nodes.clear();
}

void NodeTree::ReserveId(NodeId id) {
    // The id is limited first, so that adding 1 cannot wrap round to 0. The counter never goes
    // down.
    nextId = std::max(nextId, std::min(id, kLastCountedId) + 1);
}

NodeId NodeTree::NextId() {
    if (nextId < kLastCountedId) return nextId++;
    // Once counting is used up, random ids are tried. They are compared only with nodes already in
    // the tree, so an id that is promised but not yet added is not seen.
    for (int tries = 0; tries < kRandomIdTries; ++tries) {
        const auto id = static_cast<NodeId>(RandLong());
        if (!nodes.contains(id)) return id;
    }
    ReportSavefileError("savefile is full");
    return kNoNodeId;
}

SavefileNode& NodeTree::Add(NodeId id, SavefileNode* parent, StringId name) {
    // The id must be free, since an entry that is already there would be replaced.
    SavefileNode& node = *(nodes[id] = std::make_shared<SavefileNode>());
    node.tree = this;
    node.id = id;
    node.name = OwnedValue(MakeStringValue(name));
    if (parent) Attach(node, *parent);
    return node;
}

SavefileNode* NodeTree::FindOrAddChild(SavefileNode& parent, StringId name) {
    if (SavefileNode* child = parent.FindChild(name)) return child;
    // Tested only after the search, so a child that exists is found at any depth. Null means too
    // deep or no id left, and either has been reported.
    if (parent.Depth() >= kMaxNodeDepth) {
        ReportSavefileError(kMaxNodeDepthText);
        return nullptr;
    }
    const NodeId id = NextId();
    return id == kNoNodeId ? nullptr : &Add(id, &parent, name);
}

SavefileNode* NodeTree::AddHiddenChild(SavefileNode& parent) {
    // The temporary name lives until the call returns, by which time the new node holds its own
    // reference.
    return FindOrAddChild(parent, UnusedHiddenName(parent)->datum);
}

/// A path that cannot be made whole leaves no part of it behind: the directories made on the way are removed again,
/// from the deepest, before any of them reaches the file.
SavefileNode* NodeTree::Resolve(SavefileNode& start, std::string_view path, MissingNodes missing) {
    SavefileNode* node = ConsumePrefix(path, "/") ? root : &start;
    std::vector<SavefileNode*> made;
    while (node && !path.empty()) {
        const std::string_view component = TakeComponent(path);
        // A component of nothing but dots, or an empty one as in "a//b", moves instead of naming a
        // child.
        if (component.find_first_not_of('.') != std::string_view::npos) {
            const OwnedValue name(InternStringValue(component));
            SavefileNode* child = node->FindChild(name->datum);
            if (!child && missing == MissingNodes::kCreate && (child = FindOrAddChild(*node, name->datum)))
                made.push_back(child);
            node = child;
            continue;
        }
        // One dot stays, two go up one level and three go up two. At the root any further dots
        // have no effect.
        for (size_t dot = 1; dot < component.size() && node->parent; ++dot) node = node->parent.get();
    }
    if (!node) {
        for (SavefileNode* undone : made | std::views::reverse) Drop(*undone);
    }
    return node;
}

SavefileNode* NodeTree::Revive(SavefileNode& node) {
    std::vector<StringId> names;
    SavefileNode* living = &node;
    // If b and c of /a/b/c are gone, this collects c and b and stops at a. The loop below takes
    // the names from the back, so b is made before c.
    for (; !Has(*living) && living->parent; living = living->parent.get()) names.push_back(living->Name());
    // The line of parents ended outside the tree, so the path is built anew from the root.
    if (!Has(*living)) living = root;
    for (; living && !names.empty(); names.pop_back()) living = FindOrAddChild(*living, names.back());
    return living;
}

// The node is detached first, under its old name, so its own entry does not count as a clash when
// it stays with the same parent. A name that is taken is replaced by a hidden one. `parent` must
// not lie below `node`, or the climbs to the top would not end.
void NodeTree::Move(SavefileNode& node, SavefileNode& parent, StringId name) {
    Detach(node);
    node.name = parent.FindChild(name) ? UnusedHiddenName(parent) : OwnedValue(MakeStringValue(name));
    Attach(node, parent);
}

void NodeTree::Drop(SavefileNode& leaf) {
    Detach(leaf);
    leaf.tree = nullptr;
    // The id is copied, since erasing may destroy the leaf and with it the id that the call refers
    // to.
    nodes.erase(NodeId{leaf.id});
}

}  // namespace orvak::server
