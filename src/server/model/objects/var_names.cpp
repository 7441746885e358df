#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "server/model/objects/variables.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "world_format/records/builtin_vars.h"

namespace orvak::server {
namespace {

/// The `vars` lists that each kind of object shows, in their order.
struct KindVars {
    ValueTag kind;
    std::array<std::optional<VarList>, 2> lists;
};

constexpr KindVars kVarsByKind[] = {
    {ValueTag::kTurf, {VarList::kTurf, VarList::kAtom}},
    {ValueTag::kObj, {VarList::kObj, VarList::kAtom}},
    {ValueTag::kMob, {VarList::kAtom, VarList::kMob}},
    {ValueTag::kArea, {VarList::kAtom}},
    {ValueTag::kImage, {VarList::kImage, VarList::kAtom}},
    {ValueTag::kClient, {VarList::kClient, VarList::kDatum}},
    {ValueTag::kDatum, {VarList::kDatum}},
    {ValueTag::kSavefile, {VarList::kSavefile, VarList::kDatum}},
    {ValueTag::kList, {VarList::kList, VarList::kDatum}},
    {ValueTag::kWorld, {VarList::kWorld}},
};

std::vector<StringId> GlobalVarNames() {
    std::vector<StringId> names;
    const std::span<const uint32_t> declarations = IdArrayItems(world.globalVars);
    for (size_t index = 0; index < declarations.size(); index += 2) {
        if (declarations[index] < world.varNames.size()) names.push_back(world.varNames[declarations[index]]);
    }
    return names;
}

}  // namespace

std::optional<VarFlags> BuiltinVarModifier(StringId name) {
    const std::optional<VarStoring> storing = BuiltinVarStoring(name, WorldVersion());
    if (!storing) return std::nullopt;
    switch (*storing) {
        case VarStoring::kTypeWide: return VarFlags{VarFlag::kGlobal, VarFlag::kTmp};
        case VarStoring::kTemporary: return VarFlag::kTmp;
        case VarStoring::kSaved: return VarFlags();
    }
    return std::nullopt;
}

std::vector<StringId> CollectVarNames(Value object) {
    if (object.Is(ValueTag::kWorld) && object != kWorldValue) return GlobalVarNames();

    std::vector<StringId> names;
    if (Type* type = GetTypeRecord(GetValueTypeId(object))) {
        for (const TypeVar& var : GetVarLayout(*type).Vars()) {
            if (var.isDeclared) names.push_back(var.name);
        }
    }
    const auto kind = std::ranges::find(kVarsByKind, object.tag, &KindVars::kind);
    if (kind == std::end(kVarsByKind)) return names;
    for (const std::optional<VarList> list : kind->lists) {
        if (list) std::ranges::copy(ListedVarNames(*list, WorldVersion()), std::back_inserter(names));
    }
    return names;
}

}  // namespace orvak::server
