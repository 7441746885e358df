#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "builder/database/constant_list.h"
#include "builder/database/intern_table.h"
#include "builder/database/map_pop_table.h"
#include "builder/database/slot_table.h"
#include "builder/database/string_table.h"
#include "builder/database/var_definition.h"
#include "world_format/code/proc_record.h"
#include "world_format/records/map_records.h"
#include "world_format/records/type_record.h"
#include "world_format/records/world_flags.h"
#include "world_format/records/world_settings.h"
#include "world_format/values/world_stream.h"

namespace orvak::builder {

/// The global var list pairs each global's id with its flags in an id array, whose count is 16 bits.
inline constexpr size_t kMaxGlobalVars = kMaxIdArrayLength / 2;

using IdArray = std::vector<uint32_t>;

struct IdArrayHash {
    size_t operator()(std::span<const uint32_t> ids) const;
};

struct ProcIdHash {
    size_t operator()(ProcId id) const { return MixHash(0, id); }
};

/// All that one generation makes of a project, by the ids that the world file will use. Most tables give equal records
/// one id. None hands out `kNoId`, which is also how a full table answers.
class WorldDatabase {
public:
    StringTable strings;
    InternTable<IdArray, IdArrayHash> idArrays;  ///< Add through `MakeIdArray`, which reports what does not fit.
    SlotTable<TypeRecord> types;
    SlotTable<MobTypeRecord> mobTypes;
    SlotTable<ProcRecord> procs;
    InternTable<VarDefinition, VarDefinitionHash> varDefs;
    InternTable<ConstantList, ConstantListHash> constantLists;
    InternTable<ProcId, ProcIdHash> argProcs;  ///< The procs of `in` clauses. Code names them by their index here.
    MapPopTable mapPops;

    WorldSettings settings;
    WorldFlags flags = kInitialWorldFlags;
    SecondWorldFlags secondFlags;
    WorldFormat format;
    MapSize mapSize;  ///< What `maxx`, `maxy` and `maxz` ask for. The map itself is the host's.
    StringId executor = kNoId;
    IdArrayId globalVarList = kNoId;
    /// The globals entered so far that the global var list will name.
    size_t globalVarCount = 0;

    /// A feature in use raises the oldest version that can run or join the world.
    void RequireServer(uint32_t version);
    void RequireClient(uint32_t version);
    void RequireVersions(uint32_t server, uint32_t client);

    /// Fill a reserved or free slot. Filling one twice is reported as a fault of the compiler.
    void AddTypeAt(TypeId id, const TypeRecord& type);
    void AddMobTypeAt(MobTypeId id, const MobTypeRecord& mobType);
    void AddProcAt(ProcId id, const ProcRecord& proc);

    /// The id of an equal proc, or a new one.
    ProcId AddProc(const ProcRecord& proc);
    /// The same among the types that have no definition of their own in the source.
    TypeId FindOrAddType(const TypeRecord& type);
    /// Equal instance vars share an id; a global always gets its own, being its own storage.
    VarDefId AddVarDef(VarDefinition definition);

    /// Null for a proc whose id is only reserved.
    const ProcRecord* GetProc(ProcId id) const { return procs.IsFilled(id) ? procs.Get(id) : nullptr; }

    // An unknown id gives `kNoId`, null, false or nothing.
    StringId GetVarDefName(VarDefId id) const;
    Value GetVarDefValue(VarDefId id) const;
    bool IsVarDefConst(VarDefId id) const;
    std::span<const uint32_t> GetIdArray(IdArrayId id) const;
    std::span<const Value> GetConstantList(uint32_t id) const;

    /// How a `kConstantExpression` value is built. Nothing for any other value.
    std::optional<Construction> ConstructionOf(Value value) const;

    /// The type that a type value names, through the mob-type table if need be. `kNoId` for any other value.
    TypeId TypeIdOfValue(Value value) const;
    const TypeRecord* TypeOfValue(Value value) const { return types.Get(TypeIdOfValue(value)); }

    /// The pop without edits of a mob, obj, turf or area type, or the pop that the value itself names.
    MapPopId MapPopFromValue(Value value) const;

    /// What a cell holds when its map names no turf, or no area.
    MapPopId DefaultTurfPop() const { return MapPopFromValue(MakeRefValue(settings.turf, ValueTag::kTurfType)); }
    MapPopId DefaultAreaPop() const { return MapPopFromValue(MakeRefValue(settings.area, ValueTag::kAreaType)); }

    /// Pairs of each global var's definition id and its flags, for the first `kMaxGlobalVars` globals.
    IdArray BuildGlobalVarList() const;

    /// Whether some id has outgrown 16 bits. The resource table is not this object's to count.
    bool NeedsLargeWorld() const;

private:
    ProcId FindProc(const ProcRecord& proc, size_t hash) const;

    IdIndex procIndex;
    IdIndex addedTypeIndex;
};

}  // namespace orvak::builder
