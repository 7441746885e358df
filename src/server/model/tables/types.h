#pragma once

#include <cstdint>

#include "server/model/world/world.h"

// Questions about types and procs. The loader must have refused a world whose types have a cycle of parents.

namespace orvak::server {

/// The type of an object or the type that a type path names; `kNoId` for anything else.
TypeId GetValueTypeId(Value value);

/// The tag of the type's path value: `kObjType`, `kMobType` and so on.
ValueTag GetTypeBaseTag(TypeId type);

/// The type as a script's path value. Null for a type that does not exist.
Value MakeTypePathValue(TypeId type);

/// The first mob type made from this type, or `kNoId`.
MobTypeId FindMobTypeIndex(TypeId type);

/// Whether `type` is `ancestor` or lies below it, once the loader has numbered the tree.
inline bool IsSubtype(const Type& type, const Type& ancestor) {
    return ancestor.treePosition <= type.treePosition && type.treePosition < ancestor.subtreeEnd;
}

/// The path of an object's type, of a type or of a proc; `kNoId` for anything else.
StringId TypePathStringId(Value value);

/// The type or proc with this path, or null.
Value TypePathToValue(StringId path);

const ProcGroups& BuildTypeProcGroups(Type& type);

inline const ProcGroups& GetTypeProcGroups(Type& type) {
    return type.procGroups ? *type.procGroups : BuildTypeProcGroups(type);
}

enum class ProcAliases : bool { kRefused, kAllowed };

/// The type's proc of this name, or with a `level` the one that many overrides up. `kNoId` when there is none.
ProcId FindTypeProc(TypeId type, StringId name, uint32_t level = 0, ProcAliases aliases = ProcAliases::kAllowed);

/// The id of an equal proc, or else of a new one. `kNoId` when the table is full.
ProcId FindOrAddProcRecord(const ProcRecord& record);

void ResetProcProfiles();

}  // namespace orvak::server
