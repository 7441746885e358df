#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "server/model/memory/block_pool.h"
#include "server/model/memory/id_table.h"
#include "utils/containers/flags.h"
#include "utils/geometry/bounds.h"
#include "utils/geometry/qx_rect.h"
#include "world_format/records/type_record.h"
#include "world_format/values/direction.h"
#include "world_format/values/value.h"

// The records of the things that have a type and vars. Destroying one frees its memory; deletion.h releases what it
// refers to.

namespace orvak::server {

struct AnimationStep;
struct MutableAppearance;

using ObjId = uint32_t;
using MobId = uint32_t;
using AreaId = uint32_t;
using ImageId = uint32_t;
using DatumId = uint32_t;
using TurfId = uint32_t;
using ClientId = uint32_t;
using AppearanceId = uint32_t;

/// Anything with declared vars. They lie in `slots`, by the layout of its type: see variables.h.
struct Object : Counted {
    TypeId type = kNoId;
    Value* slots = nullptr;
    uint32_t slotCount = 0;
    bool isWatched = false;  ///< Someone is to be told when a var is written.

    Object() = default;
    Object(const Object&) = delete;
    ~Object() { BlockPool::Free(slots, slotCount); }
};

struct Datum : Object {
    bool isBeingDeleted = false;
    bool hasDel = false;  ///< Its type has a `Del` of its own or from an ancestor.
    TypeFlags flags;      ///< Its type's.
};

/// The objs or the mobs in one place, in the order in which they came, linked through their records.
struct Chain {
    uint32_t first = kNoId;
    uint32_t last = kNoId;
};

/// Holds a reference to each movable in it.
struct Contents {
    Chain objs;
    Chain mobs;

    bool IsEmpty() const { return objs.first == kNoId && mobs.first == kNoId; }
};

/// What an atom shows inside itself, and where it is shown.
struct VisualSlot {
    std::vector<Value> visContents;  ///< In order of arrival, each with a reference.
    std::vector<Value> visLocs;      ///< Sorted, without references.
    uint16_t changeStamp = 0;
    bool showsTurfs = false;  ///< A turf has been among `visContents` since it was last empty.
};

/// An obj, mob, area or image: an object with an appearance of its own.
struct VisibleObject : Object {
    AppearanceId appearance = kNoId;  ///< Holds a reference.
    float iconStartTime = 0;          ///< The world time at which it began to show its icon state.
    std::unique_ptr<AnimationStep> animation;

    VisibleObject();
    ~VisibleObject();
};

enum class MovableFlag : uint8_t {
    kChanged = 0x1,      ///< Its drawn rectangle is out of date.
    kInGrid = 0x2,       ///< Listed in the update grid's chunks, by `gridRect`.
    kDrawsFar = 0x4,     ///< Its drawing reaches more than a tile beyond its own.
    kOffTileGrid = 0x8,  ///< Its steps or bounds are not whole tiles.
};

/// An obj, or the part of a mob that is like one.
struct Movable : VisibleObject {
    Value self;             ///< The value that names this record.
    Value loc;              ///< Holds a reference.
    uint32_t next = kNoId;  ///< In its location's chain.
    uint32_t previous = kNoId;
    Contents contents;

    SimpleBounds bounds;
    float stepX = 0;
    float stepY = 0;
    float stepSize = 0;
    PixelOffsets pixelOffsets;  ///< Kept out of `appearance`, since they change so often.
    uint8_t dir = kSouth;
    uint8_t cardinalDir = kSouth;  ///< The way that a four-direction icon faces.
    Flags<MovableFlag> flags = MovableFlag::kChanged;

    AppearanceId shownFor = kNoId;  ///< The appearance that `shownAppearance` was derived from. Holds a reference.
    AppearanceId shownAppearance = kNoId;  ///< With the pixel offsets applied. Holds a reference.
    DatumId particles = kNoId;             ///< Holds a reference.
    uint16_t particlesStamp = 0;           ///< Moves on whenever a var of `particles` changes.
    uint32_t mapInstance = kNoId;          ///< The place on the map that it was made for.

    uint16_t serial = 0;         ///< Tells clients this movable from an earlier one with its id. Never 0 or 0xFFFF.
    uint16_t changeCounter = 1;  ///< Moves on whenever clients must hear of it again. Never 0.

    uint16_t level = 0;
    uint16_t gridLevel = 0;
    QXRectLite drawnRect;  ///< From the corner of its tile.
    QXRect mapRect;        ///< The same in map pixels.
    QXRect gridRect;

    std::vector<ImageId> images;  ///< Those whose loc it is.
    std::unique_ptr<VisualSlot> visual;

    uint32_t Id() const { return self.datum; }
    bool IsMob() const { return self.Is(ValueTag::kMob); }
    bool IsOnTurf() const { return loc.Is(ValueTag::kTurf); }
};

using Obj = Movable;

struct Mob : Movable {
    MobTypeId mobType = kNoId;
    StringId key = kNoId;  ///< Holds a reference, as does `ckey`. A mob with a key outlives its last reference.
    StringId ckey = kNoId;
    ClientId client = kNoId;      ///< Holds a reference.
    std::vector<MobId> group;     ///< The mobs that may swap places with it.
    std::vector<MobId> inGroups;  ///< The mobs whose group it is in.
    SightFlags sight;
    uint8_t seeInDark = MobTypeRecord::kDefaultSeeInDark;
    uint8_t seeInvisible = 0;
};

struct Area : VisibleObject {
    ResourceRefId resourceRef = kNoId;  ///< What the map made it from.
    Contents contents;                  ///< Only the movables that are on none of its turfs.
    bool isBeingDeleted = false;
    bool knowsFirstTurf = false;
    Value firstTurf;
};

struct Image : VisibleObject {
    Value loc;  ///< Holds a reference only when it is no atom: an atom takes its images with it when it goes.
    std::shared_ptr<MutableAppearance> mutableAppearance;  ///< Shared only with a write that is under way.
    std::unique_ptr<VisualSlot> visual;
    QXRectLite drawnRect;
    bool isChanged = true;  ///< Its drawn rectangle is out of date.

    Image();
    ~Image();

    bool HoldsLoc() const { return !loc.IsNull() && !IsAtomTag(loc.tag); }
};

/// A table that marks an id from the start of its object's deletion until the id is handed out again.
template <typename Record>
class StampedTable : public IdTable<Record> {
public:
    using IdTable<Record>::IdTable;

    [[nodiscard]] typename IdTable<Record>::Entry Add() {
        const auto entry = IdTable<Record>::Add();
        if (entry.id < stamps.size()) stamps[entry.id] = 0;
        return entry;
    }

    /// 0 for a live object. Otherwise 0x80 and the low bits of a quarter of the tick of its deletion.
    uint8_t DeletionStamp(uint32_t id) const { return id < stamps.size() ? stamps[id] : 0; }

    /// False when the object's deletion has begun already.
    [[nodiscard]] bool BeginDeletion(uint32_t id, uint32_t tick) {
        if (DeletionStamp(id) != 0) return false;
        if (id >= stamps.size()) stamps.resize(this->IdLimit());
        stamps[id] = static_cast<uint8_t>(0x80 | (tick / 4));
        return true;
    }

    void Clear() {
        IdTable<Record>::Clear();
        stamps = {};
    }

private:
    std::vector<uint8_t> stamps;
};

}  // namespace orvak::server
