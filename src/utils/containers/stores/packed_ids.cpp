#include "utils/containers/stores/packed_ids.h"

#include <algorithm>
#include <new>

namespace orvak {
namespace {

constexpr uint32_t kWholeGroup = 0xFFFFFFFF;

}  // namespace

PackedIDBlock PackedIDBlock::Run(uint64_t from, uint64_t to) {
    PackedIDBlock run(static_cast<uint32_t>(from));
    run.base |= kPackedFlag;
    run.data = static_cast<uint32_t>((to - from) / kGroupSize - 1);
    return run;
}

bool PackedIDs::Contains(uint32_t id) const {
    const auto block = std::ranges::upper_bound(blocks, uint64_t{id}, {}, &PackedIDBlock::Next);
    return block != blocks.end() && block->Lo() <= id && (block->Packed() || (block->data & PackedIDBlock::BitOf(id)));
}

bool PackedIDs::Add(uint32_t id) {
    if (Contains(id)) return false;
    const Place block = FindPlace(id);
    if (block == blocks.end() || block->Lo() > id) {
        try {
            blocks.emplace(block, id);
        } catch (const std::bad_alloc&) {
            // The holder learns of it by the empty set, as it would after a failed removal.
            Clear();
            return false;
        }
        return true;
    }
    block->data |= PackedIDBlock::BitOf(id);
    if (block->data == kWholeGroup) PackFullGroup(block);
    return true;
}

bool PackedIDs::Remove(uint32_t id) {
    if (!Contains(id)) return false;
    Place block = FindPlace(id);
    try {
        if (block->Packed()) block = UnpackGroup(block, id);
    } catch (const std::bad_alloc&) {
        // A run cut up half way no longer says which ids it holds.
        Clear();
        return true;
    }
    block->data &= ~PackedIDBlock::BitOf(id);
    if (block->data == 0) blocks.erase(block);
    return true;
}

PackedIDs::Place PackedIDs::FindPlace(uint32_t id) {
    return std::ranges::upper_bound(blocks, uint64_t{id}, {}, &PackedIDBlock::Next);
}

void PackedIDs::PackFullGroup(Place group) {
    *group = PackedIDBlock::Run(group->Lo(), group->Next());
    const auto joinWithNext = [this](Place first) {
        const Place second = first + 1;
        if (second == blocks.end() || !first->Packed() || !second->Packed() || first->Next() != second->Lo())
            return false;
        *first = PackedIDBlock::Run(first->Lo(), second->Next());
        blocks.erase(second);
        return true;
    };
    if (group == blocks.begin() || !joinWithNext(group - 1)) joinWithNext(group);
}

PackedIDs::Place PackedIDs::UnpackGroup(Place run, uint32_t id) {
    const PackedIDBlock whole = *run;
    PackedIDBlock group(id);
    group.data = kWholeGroup;

    *run = group;
    if (group.Next() < whole.Next()) run = blocks.insert(run + 1, PackedIDBlock::Run(group.Next(), whole.Next())) - 1;
    if (whole.Lo() < group.Lo()) run = blocks.insert(run, PackedIDBlock::Run(whole.Lo(), group.Lo())) + 1;
    return run;
}

}  // namespace orvak
