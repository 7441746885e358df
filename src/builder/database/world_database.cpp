/*
 * Fills and queries the tables of the world being compiled. Types and procs are stored either at
 * an id reserved beforehand or through a search that reuses an equal record, with separate indexes
 * serving that search. The lookups answer an unknown id with an empty or null result, so callers
 * need not test it first. Once the tables are filled, `BuildGlobalVarList` and `NeedsLargeWorld`
 * walk them to sum up what they hold.
 */
#include "builder/database/world_database.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "utils/containers/intern_index.h"
#include "utils/diagnostics/debug_io.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {

size_t IdArrayHash::operator()(std::span<const uint32_t> ids) const {
    // Hashes the raw bytes of the words, so a span and a stored array with the same ids in the
    // same order hash alike.
    return HashText({reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(uint32_t)});
}

void WorldDatabase::RequireServer(uint32_t version) {
    // The requirement only rises, so features can state theirs in any order.
    format.minServerVersion = std::max(format.minServerVersion, version);
}

void WorldDatabase::RequireClient(uint32_t version) {
    format.minClientVersion = std::max(format.minClientVersion, version);
}

void WorldDatabase::RequireVersions(uint32_t server, uint32_t client) {
    RequireServer(server);
    RequireClient(client);
}

void WorldDatabase::AddTypeAt(TypeId id, const TypeRecord& type) {
    // A record already at this id is reported, but the new one has replaced it by then.
    if (!types.Store(id, type)) InternalBugPrinter("add to non-null pobj (%u/%u)\n", id, types.Size());
}

void WorldDatabase::AddMobTypeAt(MobTypeId id, const MobTypeRecord& mobType) {
    if (!mobTypes.Store(id, mobType)) InternalBugPrinter("add to non-null pmob\n");
}

void WorldDatabase::AddProcAt(ProcId id, const ProcRecord& proc) {
    const size_t hash = ProcRecordHash{}(proc);
    // Equal procs may stand at two ids. Only the first is indexed, so `FindProc` goes on answering
    // with it. An indexed id must also be stored, because `FindProc` reads `procs[id]` without a
    // check.
    if (FindProc(proc, hash) == kNoId) procIndex.Insert(hash, id);
    if (!procs.Store(id, proc)) InternalBugPrinter("add to non-null pproc\n");
}

ProcId WorldDatabase::FindProc(const ProcRecord& proc, size_t hash) const {
    return procIndex.Find(hash, [&](ProcId id) { return procs[id] == proc; });
}

ProcId WorldDatabase::AddProc(const ProcRecord& proc) {
    if (const ProcId found = FindProc(proc, ProcRecordHash{}(proc)); found != kNoId) return found;
    const ProcId id = procs.Reserve();
    // `Reserve` only claims the slot; `AddProcAt` fills it and enters the proc in the index.
    if (id != kNoId) AddProcAt(id, proc);
    return id;
}

TypeId WorldDatabase::FindOrAddType(const TypeRecord& type) {
    size_t hash = 0;
    // The hash covers six fields, while the test below compares whole records. Types that differ
    // elsewhere merely share a hash and still get ids of their own.
    for (const uint32_t field : {type.path, type.icon, type.iconState, type.text, type.hardVars, uint32_t{type.dir}}) {
        hash = MixHash(hash, field);
    }
    // The index holds only types added by this method. One stored directly through `AddTypeAt` is
    // not found, so an equal type gets a second id.
    const TypeId found = addedTypeIndex.Find(hash, [&](TypeId id) { return types[id] == type; });
    if (found != kNoId) return found;

    const TypeId id = types.Reserve();
    if (id == kNoId) return kNoId;
    AddTypeAt(id, type);
    addedTypeIndex.Insert(hash, id);
    return id;
}

VarDefId WorldDatabase::AddVarDef(VarDefinition definition) {
    // Equal definitions of instance vars share a record, but each global gets its own: two globals
    // with the same name and value are still two variables.
    if (!definition.isGlobal) return varDefs.Add(std::move(definition));
    strings.MarkValueUsed(definition.value);
    // `kVars` is left out of the count, as it is out of `BuildGlobalVarList`.
    if (definition.name != FixedName::kVars) ++globalVarCount;
    return varDefs.AddUnshared(std::move(definition));
}

StringId WorldDatabase::GetVarDefName(VarDefId id) const {
    const VarDefinition* definition = varDefs.Get(id);
    return definition ? definition->name : kNoId;
}

Value WorldDatabase::GetVarDefValue(VarDefId id) const {
    const VarDefinition* definition = varDefs.Get(id);
    return definition ? definition->value : kNullValue;
}

bool WorldDatabase::IsVarDefConst(VarDefId id) const {
    const VarDefinition* definition = varDefs.Get(id);
    return definition && definition->isConst;
}

std::span<const uint32_t> WorldDatabase::GetIdArray(IdArrayId id) const {
    const IdArray* ids = idArrays.Get(id);
    // Both arms become a span, so the array is viewed and not copied.
    return ids ? *ids : std::span<const uint32_t>();
}

std::span<const Value> WorldDatabase::GetConstantList(uint32_t id) const {
    const ConstantList* list = constantLists.Get(id);
    return list ? *list : std::span<const Value>();
}

std::optional<Construction> WorldDatabase::ConstructionOf(Value value) const {
    return ReadConstruction(GetConstantList(IdIfType(value, ValueTag::kConstantExpression)));
}

TypeId WorldDatabase::TypeIdOfValue(Value value) const {
    switch (value.tag) {
        // A mob type's datum is an id in `mobTypes`, whose record names the type. For the other
        // type tags the datum is the type id itself.
        case ValueTag::kMobType: {
            const MobTypeRecord* mobType = mobTypes.Get(value.datum);
            return mobType ? mobType->type : kNoId;
        }
        case ValueTag::kObjType:
        case ValueTag::kTurfType:
        case ValueTag::kAreaType:
        case ValueTag::kDatumType:
        case ValueTag::kImageType: return value.datum;
        default: return kNoId;
    }
}

MapPopId WorldDatabase::MapPopFromValue(Value value) const {
    // Relies on the tags from `kMobType` to `kAreaType` being adjacent. A bare type stands for the
    // pop without edits, which is looked up and not added, so the answer is `kNoId` if no such pop
    // was entered.
    if (value.tag >= ValueTag::kMobType && value.tag <= ValueTag::kAreaType) return mapPops.Find({value});
    return IdIfType(value, ValueTag::kResourceRef);
}

IdArray WorldDatabase::BuildGlobalVarList() const {
    IdArray list;
    for (VarDefId id = 0; id < varDefs.Size(); ++id) {
        const VarDefinition* definition = varDefs.Get(id);
        // `Get` gives null for slot `kNoId`, which is skipped along with instance vars.
        if (!definition || !definition->isGlobal || definition->name == FixedName::kVars) continue;
        // Each global takes two words, its id and its flags, hence the doubled limit. Globals 3
        // and 7, the latter const, give four words: 3, global, 7, global with const. Globals past
        // the limit are dropped.
        if (list.size() >= 2 * kMaxGlobalVars) break;
        VarFlags varFlags = VarFlag::kGlobal;
        varFlags.Set(VarFlag::kConst, definition->isConst);
        list.insert(list.end(), {id, varFlags.Bits()});
    }
    return list;
}

bool WorldDatabase::NeedsLargeWorld() const {
    // A name that could be taken for a reference code carries a mark above its low 16 bits.
    if (strings.Size() >= ToUnderlying(VarCode::kUsr)) return true;
    // `Size` is the highest id plus one, so comparing the largest size covers the ids of all these
    // tables at once.
    if (std::max({types.Size(), mobTypes.Size(), idArrays.Size(), procs.Size(), varDefs.Size(), mapPops.Size(),
                  argProcs.Size()}) >= kNoId) {
        return true;
    }
    // Code words such as the line of a statement past line 65535.
    return std::ranges::any_of(idArrays, [](const IdArray& ids) {
        // A word of 65535 still fits in 16 bits; a single 65536 in any array makes the world
        // large. This scan reads every array, so it comes after the cheaper size tests.
        return std::ranges::any_of(ids, [](uint32_t word) { return word > UINT16_MAX; });
    });
}

}  // namespace orvak::builder
