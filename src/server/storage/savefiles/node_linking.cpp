/*
 * Fits the records of a savefile into a tree even if their links are damaged. The records are
 * sorted by id and indexed by parent, then linked from the root downwards; what the root does not
 * reach becomes an orphan along with all below it, first the nodes whose parent has no record,
 * then those caught in loops, and duplicates last. A record is marked as linked by giving up its
 * place, and this mark is what ends the walk through a loop. Faults are collected on the way for
 * the caller.
 */
#include "server/storage/savefiles/node_linking.h"

#include <algorithm>
#include <deque>
#include <tuple>
#include <utility>

#include "server/model/values/strings.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::server {
namespace {

bool IsProperRoot(const NodeRecord& record) {
    return record.id == kRootNodeId && record.parentId == kNoNodeId;
}

class Linker {
public:
    Linker(std::vector<NodeRecord> read, NodeTree& tree, const char* fileName) : tree(tree), fileName(fileName) {
        // Among records with one id, a proper root comes first and the others keep the order in
        // which they were read, so the first of them keeps the id.
        std::ranges::stable_sort(read, {}, [](const NodeRecord& r) { return std::tuple(r.id, !IsProperRoot(r)); });
        // The last record has the highest id. With 40 as the highest, new ids start at 41 and do
        // not clash with those that are still to be linked.
        if (!read.empty()) tree.ReserveId(read.back().id);
        for (NodeRecord& record : read) {
            const bool isDuplicate = !records.empty() && records.back().id == record.id;
            if (isDuplicate) {
                InternalBugPrinter("Duplicate file node %d (parent=%d,%d)\n", static_cast<int32_t>(record.id),
                                   static_cast<int32_t>(record.parentId),
                                   static_cast<int32_t>(records.back().parentId));
            }
            (isDuplicate ? duplicates : records).push_back(std::move(record));
        }
        // The index points into `records`, so it is built only once that vector has stopped
        // growing.
        for (NodeRecord& record : records) byParent.push_back(&record);
        std::ranges::stable_sort(byParent, {}, &NodeRecord::parentId);
    }

    LinkFaults Link() && {
        if (!records.empty()) LinkRoot();
        for (NodeRecord& record : records) {
            if (!IsLinked(record) && !HasRecord(record.parentId)) LinkOrphan(record);
        }
        // Whatever is still unlinked has a parent on record that was not reached either, so its
        // line of parents runs into a loop. If 5 and 6 name each other, 5 becomes the orphan, 6
        // goes below it, and 5 is skipped as a child of 6.
        for (NodeRecord& record : records) {
            if (IsLinked(record)) continue;
            ReportLoop(record);
            LinkOrphan(record);
        }
        // Duplicates get new ids and no children, since records that name the shared id have gone
        // to the node that kept it.
        for (NodeRecord& record : duplicates) AddOrphan(record, tree.NextId());
        return std::move(faults);
    }

private:
    /// A node takes its place out of the record.
    static bool IsLinked(const NodeRecord& record) { return record.place.block == kNoBlock; }

    bool HasRecord(NodeId id) const { return std::ranges::binary_search(records, id, {}, &NodeRecord::id); }

    auto ChildrenOf(NodeId id) const { return std::ranges::equal_range(byParent, id, {}, &NodeRecord::parentId); }

    void ReportLoop(const NodeRecord& record) const {
        InternalBugPrinter("Circular node (%d) in savefile '%s'\n", static_cast<int32_t>(record.id), fileName);
    }

    void LinkRoot() {
        NodeRecord& first = records.front();
        if (first.id != kRootNodeId) return ReplaceMissingRoot();
        if (first.parentId == kRootNodeId) ReportLoop(first);
        if (!IsProperRoot(first)) InternalBugPrinter("Savefile root has invalid parent in '%s'\n", fileName);
        // A root that is its own parent becomes an orphan under a new id, and the tree keeps its
        // empty root. With any other wrong parent it still serves as the root.
        first.parentId == kRootNodeId ? LinkOrphan(first) : MakeRoot(first);
    }

    /// A lone node below the missing root takes its place. Several stay as they are, below a new one.
    void ReplaceMissingRoot() {
        const auto children = ChildrenOf(kRootNodeId);
        // If 7 is the only node below the missing root, the root takes over its data, and the
        // children of 7 move up to the root.
        if (children.size() == 1) return MakeRoot(*children.front());
        if (children.empty()) return InternalBugPrinter("No root found in '%s'\n", fileName);
        faults.relinked.push_back(&tree.Root());
        LinkBelow(tree.Root(), kRootNodeId);
    }

    void MakeRoot(NodeRecord& record) {
        // The tree already has a root node, so only the place is taken over and the record's name
        // is dropped. This happens before the walk below, which would otherwise find the record
        // unlinked.
        tree.Root().place = std::exchange(record.place, {});
        if (!IsProperRoot(record)) faults.relinked.push_back(&tree.Root());
        LinkBelow(tree.Root(), record.id);
    }

    void LinkOrphan(NodeRecord& record) {
        SavefileNode* orphan = AddOrphan(record, record.id == kRootNodeId ? tree.NextId() : record.id);
        if (orphan) LinkBelow(*orphan, record.id);
    }

    SavefileNode* AddOrphan(NodeRecord& record, NodeId id) {
        if (id == kNoNodeId) return nullptr;
        SavefileNode& orphan = tree.Add(id, nullptr, InternString(record.name));
        orphan.place = std::exchange(record.place, {});
        faults.orphans.push_back(orphan.shared_from_this());
        return &orphan;
    }

    /// `storedId` is the id by which its children's records know it.
    void LinkBelow(SavefileNode& top, NodeId storedId) {
        // A queue takes the place of recursion, so a very deep file cannot exhaust the stack. Each
        // entry is copied out, since adding to the queue goes on while it is in use.
        for (std::deque waiting{std::pair(&top, storedId)}; !waiting.empty(); waiting.pop_front()) {
            const auto [parent, parentId] = waiting.front();
            for (NodeRecord* record : ChildrenOf(parentId)) {
                if (!IsLinked(*record)) waiting.emplace_back(LinkChild(*record, *parent), record->id);
            }
        }
    }

    SavefileNode* LinkChild(NodeRecord& record, SavefileNode& parent) {
        const StringId name = InternString(record.name);
        // Siblings come by rising id, so the lower id keeps a name that two of them share. The
        // other becomes an orphan, but its own children still go below it.
        if (parent.FindChild(name)) return AddOrphan(record, record.id);
        SavefileNode& child = tree.Add(record.id, &parent, name);
        child.place = std::exchange(record.place, {});
        // Children that moved up to the root still have their old parent's id on file.
        if (&parent == &tree.Root() && record.parentId != kRootNodeId) faults.relinked.push_back(&child);
        return &child;
    }

    NodeTree& tree;
    const char* fileName;
    std::vector<NodeRecord> records;  ///< By rising id.
    std::vector<NodeRecord> duplicates;
    std::vector<NodeRecord*> byParent;
    LinkFaults faults;
};

}  // namespace

LinkFaults LinkNodes(std::vector<NodeRecord> records, NodeTree& tree, const char* fileName) {
    return Linker(std::move(records), tree, fileName).Link();
}

}  // namespace orvak::server
