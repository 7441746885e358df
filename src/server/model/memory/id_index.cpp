/*
 * Keeps hash and id pairs in an open-addressed table, probed linearly and wrapped by `mask`.
 * Inserting grows the table before more than half of it fills, so a search always meets a vacant
 * bucket and ends. Erasing closes its gap at once, which leaves no markers to clean up.
 */
#include "server/model/memory/id_index.h"

#include <algorithm>
#include <utility>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace orvak::server {

void IdIndex::Insert(uint32_t hash, uint32_t id) {
    if (count >= buckets.size() / 2) Grow();
    Place({hash, id});
    ++count;
}

void IdIndex::Erase(uint32_t hash, uint32_t id) {
    if (count == 0) return;
    uint32_t gap = hash & mask;
    for (; buckets[gap].id != id; gap = (gap + 1) & mask) {
        if (buckets[gap].id == kNoId) return;
    }
    // A search stops at the first vacant bucket, so whatever had probed past this one moves back into it.
    for (uint32_t at = (gap + 1) & mask; buckets[at].id != kNoId; at = (at + 1) & mask) {
        // Moves a bucket only if its home is not after the gap: with the gap at 5, one at 7 moves
        // for home 5 but stays for home 6.
        if (((at - buckets[at].hash) & mask) >= ((at - gap) & mask)) buckets[std::exchange(gap, at)] = buckets[at];
    }
    buckets[gap] = {};
    --count;
}

void IdIndex::Place(Bucket bucket) {
    uint32_t at = bucket.hash & mask;
    while (buckets[at].id != kNoId) at = (at + 1) & mask;
    buckets[at] = bucket;
}

void IdIndex::Grow() {
    constexpr size_t kFirstSize = 64;
    const auto old = std::exchange(buckets, std::vector<Bucket>(std::max(kFirstSize, buckets.size() * 2)));
    mask = static_cast<uint32_t>(buckets.size() - 1);
    for (const Bucket bucket : old) {
        if (bucket.id != kNoId) Place(bucket);
    }
}

uint32_t HashBytes(const void* bytes, size_t size) {
    return static_cast<uint32_t>(XXH3_64bits(bytes, size));
}

}  // namespace orvak::server
