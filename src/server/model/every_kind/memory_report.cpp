/*
 * Adds up, for one kind of value, how many records are live and what they come to at the fixed
 * sizes below. MemoryUsageOfKind picks the table and a measure for one record; TableUsage sums
 * that measure and adds the id slots. Turfs and pooled records are laid out differently and have
 * formulas of their own. World state is read and not changed.
 */
#include "server/model/every_kind/memory_report.h"

#include <algorithm>
#include <bit>

#include "server/model/world/animation_record.h"
#include "server/model/world/world.h"

namespace orvak::server {
namespace {

// What the report reckons for each thing.
constexpr size_t kSlotBytes = 4;
constexpr size_t kValueBytes = 8;
constexpr size_t kVarBytes = 16;
constexpr size_t kAssociationBytes = 32;
constexpr size_t kAnimationStepBytes = 64;
constexpr size_t kObjBytes = 172;
constexpr size_t kMobBytes = 204;
constexpr size_t kImageBytes = 80;
constexpr size_t kMutableAppearanceBytes = 272;
constexpr size_t kListBytes = 24;
constexpr size_t kDatumBytes = 28;
constexpr size_t kRefRecordBytes = 16;
constexpr size_t kCellBytes = 28;
constexpr size_t kMapInstanceBytes = 16;
constexpr size_t kTurfVarsBytes = 24;
constexpr size_t kTurfExtraBytes = 52;
constexpr size_t kPoolEntryBytes = 28;

MemoryUsage Usage(size_t count, size_t bytes) {
    // The byte total stops at the largest 32-bit number instead of wrapping, so 5,000,000,000 is
    // reported as 4,294,967,295.
    return {static_cast<uint32_t>(count), static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX))};
}

size_t VarBytes(const Object& object) {
    return kVarBytes * object.slotCount;
}

/// Of a movable, an image or a turf.
size_t LinkBytes(const auto& atom) {
    // `visual` may be null and then counts nothing. Two vis contents, one vis loc and three
    // animation steps come to 3 * 8 + 3 * 64 = 216 bytes.
    size_t bytes = atom.visual ? kValueBytes * (atom.visual->visContents.size() + atom.visual->visLocs.size()) : 0;
    for (const AnimationStep* step = atom.animation.get(); step; step = step->next.get()) bytes += kAnimationStepBytes;
    return bytes;
}

size_t MovableBytes(const Movable& movable) {
    return VarBytes(movable) + LinkBytes(movable) + kValueBytes * movable.images.size();
}

template <typename Record, typename Measure>
MemoryUsage TableUsage(const IdTable<Record>& table, Measure measure) {
    // Slots are charged up to the id limit, so freed ids still cost 4 bytes each, while the count
    // reports live records only.
    size_t bytes = kSlotBytes * table.IdLimit();
    table.ForEach([&](uint32_t, const Record& record) { bytes += measure(record); });
    return Usage(table.LiveCount(), bytes);
}

template <typename Record>
size_t PoolBytes(const IdTable<Record>& pool) {
    constexpr size_t kEntriesPerChunk = 256;
    constexpr size_t kSlotsPerStep = 4096;
    // Rounds up to whole steps: 257 ids in chunks of 256 give (257 + 255) / 256 = 2. The slot
    // table is charged in blocks of 4096, so those 257 ids pay for all 4096 slots.
    const auto steps = [&](size_t size) { return (pool.IdLimit() + size - 1) / size; };
    return kPoolEntryBytes * pool.LiveCount() + kValueBytes * steps(kEntriesPerChunk) +
           kSlotBytes * kSlotsPerStep * steps(kSlotsPerStep);
}

MemoryUsage TurfUsage() {
    const TurfMap& map = world.map;
    const size_t turfs = map.extent.TurfCount();
    // For 10,000 turfs this is 625 + 256 = 881, rounded down to the power of two 512, times 4:
    // 2048 buckets. The added 256 means there are at least 1024, even on an empty map.
    const size_t buckets = 4 * std::bit_floor(turfs / 16 + 256);
    size_t bytes = kSlotBytes * turfs + kCellBytes * map.cells.cells.size() +
                   kMapInstanceBytes * world.mapInstances.size() + kValueBytes * buckets;
    // Variables and extras are charged just for the turfs that have such a record; the others cost
    // their cell id alone.
    map.vars.ForEach([&](TurfId, const Object& turf) { bytes += kTurfVarsBytes + VarBytes(turf); });
    map.extras.ForEach([&](TurfId, const TurfExtra& extra) {
        bytes += kTurfExtraBytes + LinkBytes(extra);
        if (!extra.overlaps.empty()) bytes += kSlotBytes + kValueBytes * extra.overlaps.size();
    });
    return Usage(turfs, bytes);
}

}  // namespace

MemoryUsage MemoryUsageOfKind(ValueTag kind) {
    switch (kind) {
        case ValueTag::kTurf: return TurfUsage();
        case ValueTag::kObj:
            return TableUsage(world.objs, [](const Obj& obj) { return kObjBytes + MovableBytes(obj); });
        case ValueTag::kMob:
            return TableUsage(world.mobs, [](const Mob& mob) {
                return kMobBytes + MovableBytes(mob) + kValueBytes * mob.group.size();
            });
        case ValueTag::kImage:
            return TableUsage(world.images, [](const Image& image) {
                return kImageBytes + VarBytes(image) + LinkBytes(image) +
                       (image.mutableAppearance ? kMutableAppearanceBytes : 0);
            });
        case ValueTag::kList:
            return TableUsage(world.lists, [](const ListRecord& list) {
                // Capacity is charged rather than length: room for 8 values with 2 associations
                // comes to 24 + 64 + 64 = 152 bytes.
                return kListBytes + kValueBytes * list.capacity + kAssociationBytes * list.associations.Size();
            });
        case ValueTag::kDatum:
            return TableUsage(world.datums, [](const Datum& datum) { return kDatumBytes + VarBytes(datum); });
        case ValueTag::kAppearance: return Usage(world.appearances.LiveCount(), PoolBytes(world.appearances));
        case ValueTag::kRefRecord:
            // Filters are reported together with the records that refer to them, so both the count
            // and the bytes are sums over two tables.
            return Usage(world.refRecords.LiveCount() + world.filters.LiveCount(),
                         kRefRecordBytes * world.refRecords.LiveCount() + PoolBytes(world.filters));
        default: return {};
    }
}

}  // namespace orvak::server
