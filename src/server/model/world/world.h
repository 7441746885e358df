#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files/lock_file.h"
#include "server/model/memory/id_index.h"
#include "server/model/world/appearance_tables.h"
#include "server/model/world/data_records.h"
#include "server/model/world/held_records.h"
#include "server/model/world/object_records.h"
#include "server/model/world/program_records.h"
#include "server/model/world/tile_metrics.h"
#include "server/model/world/turf_map.h"
#include "server/model/world/update_grid.h"
#include "server/model/world/viewers.h"
#include "server/model/world/world_extension.h"
#include "world_format/records/map_records.h"
#include "world_format/records/world_flags.h"
#include "world_format/records/world_header.h"
#include "world_format/records/world_settings.h"

namespace orvak {
class RscTable;
}

namespace orvak::server {

class RootedSpan;

/// What the world file says, as the loader leaves it. Only `procs` grows afterwards.
struct Program {
    std::string path;  ///< Of the world file, absolute.
    /// Shared with the other worlds that run the file, for as long as this one does; null where that could not be had.
    std::unique_ptr<platform::LockFile> fileHold;
    WorldHeader header;
    WorldSettings settings;
    std::vector<Type> types;
    std::vector<TypeId> typesInTreeOrder;
    std::vector<MobTypeRecord> mobTypes;
    std::vector<std::unique_ptr<Proc>> procs;
    std::vector<ProcId> argumentProcs;
    std::vector<ResourceRef> resourceRefs;
    std::vector<MapInstance> mapInstances;

    /// By var definition: a global's value, with a reference, or else the value that the var is declared with.
    std::vector<Value> varValues;
    std::vector<StringId> varNames;
    IdArrayId globalVars = kNoId;  ///< Pairs like a type's declarations, sorted by name.
};

/// Where the world is in its life.
struct WorldStatus {
    /// Until it is set, and from the start of the teardown, counts change but nothing is deleted.
    bool isLoaded = false;
    /// It has begun to shut down or reboot.
    bool isEnding = false;
    /// The global vars' initial values are being set. No `Del` runs meanwhile, and the areas and turfs made then get
    /// their `New` after, with those of the map.
    bool globalInitRunning = false;

    uint32_t ticks = 0;
    double milliseconds = 0;
    float time = 0;     ///< The same in tenths of a second: `world.time`.
    float tickLag = 1;  ///< Tenths of a second per tick.
    float ticksPerDecisecond = 1;

    uint16_t lastMovableSerial = 0;
    uint16_t lastChangeStamp = 0;
};

/// The world's note on one of its resources: a one-tile icon that code made and wrote as an icon file, and when it last
/// did.
struct ResourceEntry {
    ResourceId resource = kNoId;
    std::time_t useTime = 0;  ///< Seconds since 1970.
};

/// The running world: one object that owns every table. All of it belongs to the world thread, and nothing locks.
struct WorldState : Program, WorldStatus, AppearanceTables {
    IdTable<StringRecord> strings{{"strings", 4}};
    IdTable<ListRecord> lists{{"lists", 256}};
    IdTable<IdArray> idArrays{{"internal arrays", 2}};
    IdTable<Datum> datums{{"user types", 64}};
    StampedTable<Obj> objs{{"objs", 8}};
    StampedTable<Mob> mobs{{"mobs", 16}};
    IdTable<Area> areas{{"areas", 32}};
    StampedTable<Image> images{{"images", 1024}};
    IdTable<InternalObject> internalObjects{{"internal objs", 8}};
    IdTable<PointerRecord> pointers{{"pointers", 16384}};
    IdTable<RefRecord> refRecords{{"reference records", 16384}};
    IdTable<SavefileBuffer> savefileBuffers{{"savefile buffers", 16384}};
    AttachedTable<ClientRecord> clients;
    AttachedTable<SavefileRecord> savefiles;
    CountedPool* webImages = nullptr;

    IdIndex stringIndex;
    /// The string whose bytes each borrowed string's text lies in.
    std::unordered_map<StringId, StringId> stringOwners;
    IdIndex idArrayIndex;
    IdIndex procIndex;
    uint32_t indexedProcCount = 0;
    std::unordered_map<StringId, Value> valuesByPath;
    std::unordered_map<uint64_t, uint32_t> savefileBufferIds;

    std::unique_ptr<RscTable> resources;  ///< Never null.
    /// They go with the resource table.
    std::unordered_map<ResourceId, ResourceEntry> resourceEntries;

    TileMetrics tile;
    TurfMap map;
    UpdateGrid grid;

    WorldExtensions extensions;
    Viewers* viewers = &nobody;  ///< Never null. Outlives a teardown.
    Viewers nobody;

    const RootedSpan* newestRoot = nullptr;
    uint32_t releaseDepth = 0;
    std::vector<Value> deferredReleases;  ///< Last references that were let go too deep inside other releases.
    std::vector<Value> orphanedValues;    ///< Associated values whose keys have been erased, yet to be released.

    WorldState();
    ~WorldState();

    /// Stores a copy, in place of any entry that its resource had.
    ResourceEntry& SetResourceEntry(const ResourceEntry& entry);
    /// Null when the resource has none.
    ResourceEntry* GetResourceEntry(ResourceId resource);
};

/// The one world of the process, at an address that the linker knows.
[[gnu::visibility("hidden")]] extern WorldState world;

/// Frees all that the world holds, without running script code, and leaves it as it was before the first load. Whatever
/// holds references from outside (procs, clients, savefiles) must have let go of them.
void FreeWorldTables();

/// Derives `world.tile` from the world's settings.
void ApplyIconSize();

/// The version of the compiler that made the world. Behaviour that has changed over time depends on it.
inline uint32_t WorldVersion() {
    return world.header.format.worldVersion;
}

/// Whether messages to clients carry proc ids in 32 bits.
inline bool HasWideProcIds() {
    return world.header.format.largeIds && world.procs.size() >= kNoId;
}

// Records by id. Each gives null for an id that names nothing, and none reports it.

// clang-format off
inline Datum* GetDatum(DatumId id) { return world.datums.Find(id); }
inline Obj* GetObj(ObjId id) { return world.objs.Find(id); }
inline Mob* GetMob(MobId id) { return world.mobs.Find(id); }
inline Area* GetArea(AreaId id) { return world.areas.Find(id); }
inline Image* GetImage(ImageId id) { return world.images.Find(id); }
inline ListRecord* GetListRecord(ListId id) { return world.lists.Find(id); }
inline IdArray* GetIdArray(IdArrayId id) { return world.idArrays.Find(id); }
inline InternalObject* GetInternalObj(uint32_t id) { return world.internalObjects.Find(id); }
inline PointerRecord* GetPointerRecord(uint32_t id) { return world.pointers.Find(id); }
inline RefRecord* GetRefRecord(uint32_t id) { return world.refRecords.Find(id); }
inline SavefileBuffer* GetSavefileBuf(uint32_t id) { return world.savefileBuffers.Find(id); }
// clang-format on

inline Type* GetTypeRecord(TypeId id) {
    return id < world.types.size() && id != kNoId ? &world.types[id] : nullptr;
}

inline const MobTypeRecord* GetMobTypeRecord(MobTypeId id) {
    return id < world.mobTypes.size() && id != kNoId ? &world.mobTypes[id] : nullptr;
}

inline Proc* GetProcRecord(ProcId id) {
    return id < world.procs.size() && id != kNoId ? world.procs[id].get() : nullptr;
}

inline const ResourceRef* GetResourceRef(ResourceRefId id) {
    return id < world.resourceRefs.size() && id != kNoId ? &world.resourceRefs[id] : nullptr;
}

/// The obj or mob that the value, or the special list, belongs to.
inline Movable* GetMovable(Value value) {
    const ValueTag kind = ValueBaseKind(value.tag);
    if (kind == ValueTag::kObj) return GetObj(value.datum);
    return kind == ValueTag::kMob ? GetMob(value.datum) : nullptr;
}

/// The record of a datum, obj, mob, area, image or client. A turf has none of its own.
inline Object* GetObject(Value value) {
    switch (value.tag) {
        case ValueTag::kDatum: return GetDatum(value.datum);
        case ValueTag::kObj: return GetObj(value.datum);
        case ValueTag::kMob: return GetMob(value.datum);
        case ValueTag::kArea: return GetArea(value.datum);
        case ValueTag::kImage: return GetImage(value.datum);
        case ValueTag::kClient: return world.clients.Find(value.datum);
        default: return nullptr;
    }
}

}  // namespace orvak::server
