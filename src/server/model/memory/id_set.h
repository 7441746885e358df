#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "world_format/values/value_tag.h"

namespace orvak::server {

/// Ids in rising order, each with a mark that lets a pass tell what it has met from what it has not.
class IdSet {
public:
    static constexpr uint8_t kListed = 1;
    static constexpr uint8_t kStale = 2;  ///< An entry with this bit alone counts as gone, and `Compact` drops it.

    struct Entry {
        uint32_t id;
        uint8_t mark;

        bool IsGone() const { return mark == kStale; }
    };

    /// An id that is there already gets `kListed` beside its other mark.
    void Add(uint32_t id);

    /// Adds every id that is not gone from `other`.
    void Merge(const IdSet& other);

    bool Contains(uint32_t id) const;

    /// Marks the id as gone. False when it has no entry.
    bool MarkGone(uint32_t id);

    void Compact();
    void Clear() { entries.clear(); }

    std::span<Entry> Entries() { return entries; }
    std::span<const Entry> Entries() const { return entries; }

private:
    std::vector<Entry> entries;
};

/// Turfs, objs and mobs: those that draw into a chunk of the map, or those that a client sees.
struct AtomSets {
    IdSet turfs;
    IdSet objs;
    IdSet mobs;
    bool isCompacted = true;

    /// `kind` is `kTurf`, `kObj` or `kMob`.
    IdSet& Of(ValueTag kind) { return kind == ValueTag::kTurf ? turfs : kind == ValueTag::kObj ? objs : mobs; }

    void Merge(const AtomSets& other);

    /// Does nothing while `isCompacted`.
    void Compact();
};

}  // namespace orvak::server
