#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/storage/savefiles/node_tree.h"

namespace orvak::server {

/// An object's node, or a record in a node's data.
struct RecordPlace {
    static RecordPlace OfObject(SavefileNode& node) { return {node.shared_from_this(), 0, std::nullopt}; }
    static RecordPlace InData(SavefileNode& node, size_t position) {
        return {node.shared_from_this(), node.generation, static_cast<uint32_t>(position)};
    }

    /// False once the node has been removed or its data replaced.
    bool IsCurrent(const NodeTree& tree) const {
        return tree.Has(*node) && (!position || node->generation == generation);
    }
    bool operator==(const RecordPlace&) const = default;

    struct Hash {
        size_t operator()(const RecordPlace& place) const {
            return reinterpret_cast<uintptr_t>(place.node.get()) * 31 + place.position.value_or(0);
        }
    };

    NodeRef node;
    uint32_t generation;
    std::optional<uint32_t> position;
};

/// What a savefile remembers from the start of one outermost read or write to its end, so that a value which is met
/// twice is stored once and comes back as one.
struct SavefileOperation {
    /// An index into `values`.
    using Slot = uint32_t;

    struct Written {
        Slot value;
        RecordPlace place;
    };

    struct Read {
        Slot value;
        size_t end = 0;  ///< Where its record ends, once that is known.
    };

    /// An object whose contents are yet to be written or read.
    struct Deferred {
        Slot object;
        NodeRef node;
        uint32_t chain = 0;  ///< How many objects' writes it lies within, its own counted.
    };

    Slot Keep(Value value) {
        ValueIncRef(value);
        values.push_back(value);
        return static_cast<Slot>(values.size() - 1);
    }

    /// Each with a reference. One that is deleted meanwhile turns null.
    std::vector<Value> values;

    std::unordered_map<Value, Written, ValueHash> written;
    std::vector<Deferred> deferredWrites;
    NodeRef top;  ///< Where the outermost write began.
    bool defersWrites = false;

    std::unordered_map<RecordPlace, Read, RecordPlace::Hash> read;
    std::vector<Slot> held;  ///< What the old form of reference counts in.
    std::vector<Deferred> deferredReads;
    std::vector<RecordPlace> followed;        ///< The references that are being followed, outermost first.
    std::vector<NodeData> followedData;       ///< So that many references into one node read it once.
    std::optional<size_t> followedBytesLeft;  ///< References that overlap could make a small file into vast lists.

    uint32_t recordDepth = 0;
    uint32_t objectDepth = 0;
    uint32_t chain = 0;  ///< Of the object whose `Write` is running; 0 outside every one.
};

/// Objects within objects cost a call each. Beyond this depth their contents wait until the calls have returned.
inline constexpr uint32_t kMaxObjectDepth = 64;

/// How long a chain of objects may be, each written by the `Write` of the one before: as many as the directories have
/// levels, which leaves room for any chain of a world's objects, and stops a `Write` that makes a new object each time.
inline constexpr uint32_t kMaxObjectChain = kMaxNodeDepth;

/// Counts one level for as long as it lives.
class Nesting {
public:
    explicit Nesting(uint32_t& depth) : depth(++depth) {}
    Nesting(const Nesting&) = delete;
    ~Nesting() { --depth; }

private:
    uint32_t& depth;
};

}  // namespace orvak::server
