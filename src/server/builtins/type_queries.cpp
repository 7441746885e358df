#include "server/builtins/type_queries.h"

#include <vector>

#include "server/builtins/variables/value_types.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/procs/proc_lookup.h"

namespace orvak::server {
namespace {

/// `kNoId` for a value that has no place in the tree.
TypeId TreeTypeOf(Value value) {
    if (value.Is(ValueTag::kAppearance)) return world.settings.imageType;
    if (value.Is(ValueTag::kClientType)) return world.settings.clientType;
    return IsListTag(value.tag) ? kNoId : GetValueTypeId(value);
}

void AddMobTypes(TypeId root, std::vector<Value>& types) {
    for (MobTypeId id = 0; id < world.mobTypes.size(); ++id) {
        if (id != kNoId && TypeIsA(world.mobTypes[id].type, root)) types.push_back({ValueTag::kMobType, id});
    }
}

/// In the order of the tree, but the mob types last and in their own order.
void AddTypeSubtree(TypeId root, std::vector<Value>& types) {
    const Type* record = GetTypeRecord(root);
    if (!record) return;
    for (uint32_t position = record->treePosition; position < record->subtreeEnd; ++position) {
        const TypeId type = world.typesInTreeOrder[position];
        if (GetTypeBaseTag(type) != ValueTag::kMobType) types.push_back(MakeTypePathValue(type));
    }
    AddMobTypes(root, types);
}

void AddProcsBelow(std::string_view path, std::vector<Value>& procs) {
    if (path.ends_with('/')) path.remove_suffix(1);
    const std::string folder = std::string(path) + '/';
    if (folder.find("/proc/") == std::string::npos && folder.find("/verb/") == std::string::npos) return;
    for (ProcId id = 0; id < world.procs.size(); ++id) {
        const Proc* proc = GetProcRecord(id);
        if (proc && StringText(proc->path).starts_with(folder)) procs.push_back({ValueTag::kProc, id});
    }
}

}  // namespace

bool TypeIsA(TypeId type, TypeId ancestor) {
    return GetTypeRecord(type) && GetTypeRecord(ancestor) && IsSubtype(*GetTypeRecord(type), *GetTypeRecord(ancestor));
}

bool IsTypeOf(Value value, Value type) {
    const TypeId ancestor = TreeTypeOf(type);
    return ancestor != kNoId ? TypeIsA(TreeTypeOf(value), ancestor)
                             : GetValueTypeValue(value) == GetValueTypeValue(type);
}

bool IsTypeValue(Value value, Value type) {
    return HasMethods(value) && !value.Is(ValueTag::kRefRecord) && IsTypeOf(value, type);
}

OwnedValue TypesOf(std::span<const Value> roots) {
    std::vector<Value> found;
    for (const Value root : roots) {
        const Value named = root.IsString() ? TypePathToValue(root.datum) : root;
        if (root.IsString() && named.IsNull()) {
            AddProcsBelow(StringText(root.datum), found);
        } else {
            AddTypeSubtree(TreeTypeOf(named), found);
        }
    }
    return NewList(found);
}

}  // namespace orvak::server
