#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world_format/values/ids.h"

namespace orvak::server {

/// Finds interned records by the hash of their content. It keeps only ids and hashes; the caller compares the records.
class IdIndex {
public:
    /// The id with this hash for which `matches(id)` holds, or `kNoId`.
    template <typename Matches>
    uint32_t Find(uint32_t hash, Matches matches) const {
        if (count == 0) return kNoId;
        for (uint32_t at = hash & mask;; at = (at + 1) & mask) {
            const Bucket bucket = buckets[at];
            if (bucket.id == kNoId || (bucket.hash == hash && matches(bucket.id))) return bucket.id;
        }
    }

    /// Starts fetching the bucket where a search for this hash begins, for a `Find` or `Insert` soon after. A fetch
    /// never faults, so an empty index needs no test, and GCC drops the fetch from such a test once it is inlined.
    void Prefetch(uint32_t hash) const { __builtin_prefetch(buckets.data() + (hash & mask)); }

    void Insert(uint32_t hash, uint32_t id);

    /// Does nothing when the id was not inserted under this hash.
    void Erase(uint32_t hash, uint32_t id);

    void Clear() { *this = {}; }

private:
    struct Bucket {
        uint32_t hash = 0;
        uint32_t id = kNoId;
    };

    void Place(Bucket bucket);
    void Grow();

    std::vector<Bucket> buckets;
    uint32_t mask = 0;
    uint32_t count = 0;
};

/// A hash of plain bytes, for an `IdIndex`.
uint32_t HashBytes(const void* bytes, size_t size);

}  // namespace orvak::server
