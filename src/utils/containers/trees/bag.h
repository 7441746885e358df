#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ranges>
#include <utility>
#include <vector>

#include "utils/containers/trees/red_black_tree.h"

namespace orvak {

/// The base of what a `Bag` holds. Copying an item copies neither its links nor its position.
class BagItem : public TreeNode {
public:
    BagItem() = default;
    BagItem(const BagItem&) : TreeNode() {}
    BagItem& operator=(const BagItem&) { return *this; }

    /// Its slot in the pool, which may serve as an id.
    uint32_t Position() const { return position; }

private:
    template <typename Item>
    friend class Bag;

    uint32_t position = 0;
};

/// A sorted collection whose items never move and have two orders: sorted, and by their slot in a pool. The slot freed
/// last is the next to be used. Equal items are allowed, and the newest of them sorts first.
///
/// An `Item` derives from `BagItem`, can be default-constructed and assigned, and has `int Compare(const Item&) const`.
/// A search key is anything with that function. An item's sort key must not change while it is in the bag. A removed
/// item is reset to `Item()`, and must not be touched again.
template <typename Item>
class Bag {
public:
    Bag() = default;
    Bag(const Bag& other) { Assign(other); }
    Bag(Bag&& other) noexcept { Swap(other); }
    Bag& operator=(Bag other) noexcept {
        Swap(other);
        return *this;
    }

    uint32_t Count() const { return count; }
    bool IsEmpty() const { return count == 0; }

    Item* Insert(Item item) {
        TreeNode* parent = nullptr;
        TreeNode::Side side = TreeNode::kLeft;
        for (TreeNode* node = tree.Root(); node; node = RedBlackTree::Child(node, side)) {
            parent = node;
            side = item.Compare(*ItemOf(node)) > 0 ? TreeNode::kRight : TreeNode::kLeft;
        }
        Item* slot = TakeSlot();
        *slot = std::move(item);
        tree.Link(slot, parent, side);
        return slot;
    }

    /// An equal item, or else the new one and true.
    std::pair<Item*, bool> FindOrInsert(Item item) {
        if (Item* found = Find(item)) return {found, false};
        return {Insert(std::move(item)), true};
    }

    template <typename Key>
    Item* Find(const Key& key) const {
        for (TreeNode* node = tree.Root(); node;) {
            const int order = key.Compare(*ItemOf(node));
            if (order == 0) return ItemOf(node);
            node = RedBlackTree::Child(node, order < 0 ? TreeNode::kLeft : TreeNode::kRight);
        }
        return nullptr;
    }

    /// Some item that the key does not exceed, if there is one: the first on the way down the tree's right edge.
    template <typename Key>
    Item* SeekRight(const Key& key) const {
        TreeNode* node = tree.Root();
        while (node && key.Compare(*ItemOf(node)) > 0) node = RedBlackTree::Child(node, TreeNode::kRight);
        return ItemOf(node);
    }

    /// False for null, and for an item that is in no bag.
    bool Remove(Item* item) {
        if (!item || !item->IsLinked()) return false;
        tree.Unlink(item);
        *item = Item();
        ReturnSlot(item->position);
        return true;
    }

    void Clear() { *this = Bag(); }

    /// Becomes a copy, filled in the other's pool order.
    void Assign(const Bag& other) {
        if (&other == this) return;
        Clear();
        for (const Item& item : other.InPoolOrder()) Insert(item);
    }

    // Pool order. Each gives null when there is no such item.

    Item* AtPosition(uint32_t position) const {
        return position < SlotCount() && Slot(position)->IsLinked() ? Slot(position) : nullptr;
    }
    Item* First() const { return FirstFrom(0); }
    /// The first item, for null.
    Item* Next(const Item* item) const { return FirstFrom(item ? item->position + 1 : 0); }

    // Sorted order.

    Item* Smallest() const { return ItemOf(tree.End(TreeNode::kLeft)); }
    Item* Largest() const { return ItemOf(tree.End(TreeNode::kRight)); }
    static Item* Before(const Item* item) { return ItemOf(RedBlackTree::Neighbor(item, TreeNode::kLeft)); }
    static Item* After(const Item* item) { return ItemOf(RedBlackTree::Neighbor(item, TreeNode::kRight)); }

    /// Walks in one of the two orders. The item at hand may be removed, and in pool order any other too.
    template <bool kSorted>
    class Iterator {
    public:
        using value_type = Item;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const Bag* bag) : bag(bag) { StandOn(kSorted ? bag->Smallest() : bag->First()); }

        Item& operator*() const { return *item; }
        bool operator==(std::default_sentinel_t) const { return item == nullptr; }
        void operator++(int) { ++*this; }
        Iterator& operator++() {
            StandOn(kSorted ? following : bag->FirstFrom(position + 1));
            return *this;
        }

    private:
        void StandOn(Item* next) {
            item = next;
            if (!item) return;
            following = After(item);
            position = item->Position();
        }

        const Bag* bag = nullptr;
        Item* item = nullptr;
        Item* following = nullptr;
        uint32_t position = 0;
    };

    auto InSortedOrder() const { return std::ranges::subrange(Iterator<true>(this), std::default_sentinel); }
    auto InPoolOrder() const { return std::ranges::subrange(Iterator<false>(this), std::default_sentinel); }

private:
    static constexpr uint32_t kItemsPerChunk = 256;

    struct Chunk {
        std::array<Item, kItemsPerChunk> items;
        uint32_t used = 0;
    };

    static Item* ItemOf(TreeNode* node) { return static_cast<Item*>(node); }
    uint32_t SlotCount() const { return static_cast<uint32_t>(chunks.size()) * kItemsPerChunk; }
    Chunk& ChunkOf(uint32_t position) const { return *chunks[position / kItemsPerChunk]; }
    Item* Slot(uint32_t position) const { return &ChunkOf(position).items[position % kItemsPerChunk]; }

    Item* FirstFrom(uint32_t position) const {
        while (position < SlotCount() && !Slot(position)->IsLinked()) ++position;
        return AtPosition(position);
    }

    Item* TakeSlot() {
        if (freeSlots.empty()) AddChunk();
        const uint32_t position = freeSlots.back();
        freeSlots.pop_back();
        ++ChunkOf(position).used;
        ++count;
        return Slot(position);
    }

    void ReturnSlot(uint32_t position) {
        freeSlots.push_back(position);
        --count;
        if (--ChunkOf(position).used == 0) DropSpareChunks();
    }

    void AddChunk() {
        const uint32_t first = SlotCount();
        chunks.push_back(std::make_unique<Chunk>());
        for (uint32_t position = SlotCount(); position-- > first;) {
            Slot(position)->position = position;
            freeSlots.push_back(position);
        }
    }

    /// One empty chunk stays at the end, so that a count that hovers about a chunk's edge costs nothing.
    void DropSpareChunks() {
        const size_t before = chunks.size();
        while (chunks.size() >= 2 && chunks.back()->used == 0 && chunks[chunks.size() - 2]->used == 0)
            chunks.pop_back();
        if (chunks.size() == before) return;
        std::erase_if(freeSlots, [this](uint32_t position) { return position >= SlotCount(); });
    }

    void Swap(Bag& other) {
        std::swap(tree, other.tree);
        std::swap(chunks, other.chunks);
        std::swap(freeSlots, other.freeSlots);
        std::swap(count, other.count);
    }

    RedBlackTree tree;
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::vector<uint32_t> freeSlots;  ///< The next to be used is last.
    uint32_t count = 0;
};

}  // namespace orvak
