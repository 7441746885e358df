#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvak {

/// A stretch of a `PackedIDs`: some of one group of 32 ids, or all of several groups.
class PackedIDBlock {
public:
    static constexpr uint32_t kGroupSize = 32;

    /// The group of `id`, holding only it.
    explicit PackedIDBlock(uint32_t id) : base(id - id % kGroupSize), data(BitOf(id)) {}

    /// The first id that it covers, how many it covers, and the first after those.
    uint32_t Lo() const { return base & ~kPackedFlag; }
    uint64_t Size() const { return (Packed() ? uint64_t{data} + 1 : 1) * kGroupSize; }
    uint64_t Next() const { return Lo() + Size(); }
    /// Whether it holds all that it covers.
    bool Packed() const { return (base & kPackedFlag) != 0; }

private:
    friend class PackedIDs;
    static constexpr uint32_t kPackedFlag = 1;

    static uint32_t BitOf(uint32_t id) { return 1u << id % kGroupSize; }
    static PackedIDBlock Run(uint64_t from, uint64_t to);

    uint32_t base;
    uint32_t data;  ///< A bit for each id; when packed, the number of groups less one.
};

/// A set of ids in which a dense range of any length, or one group of 32 with any pattern, costs eight bytes.
class PackedIDs {
public:
    bool Contains(uint32_t id) const;
    /// Both tell whether the set changed. Growth for which there is no memory leaves the set empty, and adds nothing.
    bool Add(uint32_t id);
    bool Remove(uint32_t id);
    void Clear() { blocks = std::vector<PackedIDBlock>(); }

    /// In ascending order.
    std::span<const PackedIDBlock> Blocks() const { return blocks; }

private:
    using Place = std::vector<PackedIDBlock>::iterator;

    /// The block that covers the id, or else the first beyond it.
    Place FindPlace(uint32_t id);
    void PackFullGroup(Place group);
    /// Cuts the group of `id` out of a run as a block of its own with every bit set, which it returns.
    Place UnpackGroup(Place run, uint32_t id);

    std::vector<PackedIDBlock> blocks;
};

}  // namespace orvak
