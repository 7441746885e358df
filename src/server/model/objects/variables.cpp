#include "server/model/objects/variables.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "server/model/objects/initial_values.h"
#include "server/model/objects/var_watchers.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/loaded_values.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

constexpr uint32_t kVersionOfUndefinedVarErrors = 311;

using VarsByName = std::map<StringId, TypeVar>;

bool IsDefinition(VarDefId definition) {
    return definition < world.varNames.size() && definition < world.varValues.size();
}

void SetInitial(TypeVar& var, Value value) {
    var.initial = AsLoadedConstant(value);
    var.hasInitial = true;
}

void AddOwnVars(VarsByName& vars, const Type& type) {
    const std::span<const uint32_t> declarations = IdArrayItems(type.declarations);
    for (size_t index = 0; index + 1 < declarations.size(); index += 2) {
        const VarDefId definition = declarations[index];
        if (!IsDefinition(definition)) continue;
        TypeVar& var = vars[world.varNames[definition]] = {.name = world.varNames[definition],
                                                           .definition = definition,
                                                           .flags = VarFlags::FromBits(declarations[index + 1]),
                                                           .isDeclared = true};
        if (!var.IsShared()) SetInitial(var, world.varValues[definition]);
    }
    for (const auto& [definition, value] : DecodeKeyedValues(IdArrayItems(type.overrides))) {
        if (!IsDefinition(definition)) continue;
        const StringId name = world.varNames[definition];
        SetInitial(vars.try_emplace(name, TypeVar{.name = name, .definition = definition}).first->second, value);
    }
}

void RaiseVarError(const char* before, StringId typePath, const char* between, StringId name, const char* after) {
    RuntimeError(
        StrFormat("%s%s%s%s%s", before, GetStringEntry(typePath).text, between, GetStringEntry(name).text, after));
}

bool RefuseUndefinedVar(StringId typePath, StringId name) {
    RaiseVarError("Undefined variable ", typePath, "/var/", name, "\n");
    return false;
}

bool WriteSharedVar(const Type& type, const TypeVar& var, Value value) {
    if (var.flags.Has(VarFlag::kConst)) {
        RaiseVarError("Cannot write to ", type.path, "/var/const/", var.name, "\n");
        return false;
    }
    ValueAssign(world.varValues[var.definition], value);
    return true;
}

/// Gives the object every slot that its type has by now.
void ExtendSlots(Object& object, const VarLayout& layout) {
    const std::span<const TypeVar* const> slotted = layout.Slotted();
    Value* slots = BlockPool::Allocate<Value>(slotted.size());
    std::uninitialized_copy_n(object.slots, object.slotCount, slots);
    for (size_t slot = object.slotCount; slot < slotted.size(); ++slot) {
        ValueIncRef(*std::construct_at(slots + slot, slotted[slot]->initial));
    }
    BlockPool::Free(std::exchange(object.slots, slots), object.slotCount);
    object.slotCount = static_cast<uint32_t>(slotted.size());
}

/// Makes sure that the var has a slot, and the object a place for it.
void GiveRoom(Object& object, VarLayout& layout, TypeVar& var) {
    if (var.slot == TypeVar::kNoSlot) layout.GiveSlot(var);
    if (var.slot >= object.slotCount) ExtendSlots(object, layout);
}

void ReleaseSlots(Object& object) {
    Object remains;
    remains.slots = std::exchange(object.slots, nullptr);
    remains.slotCount = std::exchange(object.slotCount, 0);
    const std::span<Value> slots(remains.slots, remains.slotCount);

    // The order grows when a `Del` proc writes a var for the first time, which can only repeat a slot here.
    const RootedSpan root(slots);
    const VarLayout& layout = GetVarLayout(*GetTypeRecord(object.type));
    for (size_t index = 0; index < layout.ReleaseOrder().size(); ++index) {
        if (const uint32_t slot = layout.ReleaseOrder()[index]; slot < slots.size()) ValueClear(slots[slot]);
    }
}

/// A turf has a record only once one of its vars has been written.
Object* FindVarHolder(Value object) {
    return object.Is(ValueTag::kTurf) ? world.map.vars.Find(object.datum) : GetObject(object);
}

}  // namespace

VarLayout& BuildVarLayout(Type& type) {
    std::vector<const Type*> lineage;
    for (const Type* owner = &type; owner; owner = GetTypeRecord(owner->parent)) lineage.push_back(owner);

    VarsByName byName;
    for (auto owner = lineage.rbegin(); owner != lineage.rend(); ++owner) AddOwnVars(byName, **owner);

    std::vector<TypeVar> vars;
    vars.reserve(byName.size());
    for (const auto& entry : byName) vars.push_back(entry.second);
    if (!type.varLayout) type.varLayout = std::make_unique<VarLayout>(std::move(vars), world.varValues);
    return *type.varLayout;
}

Value* MakePlainSlot(Object& object, TypeVar& var) {
    if (!var.isDeclared || var.IsShared() || object.isWatched) return nullptr;
    GiveRoom(object, *GetTypeRecord(object.type)->varLayout, var);
    return &object.slots[var.slot];
}

bool WriteVarSlowly(Object& object, TypeVar& var, Value value) {
    Type& type = *GetTypeRecord(object.type);
    if (!var.isDeclared) return RefuseUndefinedVar(type.path, var.name);
    if (var.IsShared()) return WriteSharedVar(type, var, value);

    GiveRoom(object, *type.varLayout, var);

    // The old value goes last, since its `Del` may delete the object.
    ValueIncRef(value);
    RootedValue old(OwnedValue::Adopt(std::exchange(object.slots[var.slot], value)));
    if (object.isWatched) NotifyVarWatchers(object, var.name);
    return true;
}

std::optional<Value> FindVarValue(Value object, StringId name) {
    const TypeVar* var = FindTypeVar(GetValueTypeId(object), name);
    if (!var) return std::nullopt;
    const Object* holder = FindVarHolder(object);
    return holder ? ReadVar(*holder, *var) : *var->unwritten;
}

Value GetVarValue(Value object, StringId name) {
    const std::optional<Value> value = FindVarValue(object, name);
    if (!value && WorldVersion() >= kVersionOfUndefinedVarErrors) {
        RaiseVarError("undefined variable ", TypePathStringId(object), "/var/", name, "");
    }
    return value.value_or(kNullValue);
}

Value GetVarValueQuiet(Value object, StringId name) {
    return FindVarValue(object, name).value_or(kNullValue);
}

OwnedValue GetInitialVarValue(Value object, StringId name) {
    const TypeVar* var = FindTypeVar(GetValueTypeId(object), name);
    if (!var || !var->isDeclared) return GetBuiltinInitialValue(object, name);
    return OwnedValue(var->IsShared() ? world.varValues[var->definition] : var->initial);
}

bool SetObjVar(Value object, StringId name, Value value) {
    const TypeId type = GetValueTypeId(object);
    TypeVar* var = FindTypeVar(type, name);
    if (!var || !var->isDeclared) return RefuseUndefinedVar(TypePathStringId(object), name);
    if (var->IsShared()) return WriteSharedVar(*GetTypeRecord(type), *var, value);

    Object* holder = FindVarHolder(object);
    if (!holder && object.Is(ValueTag::kTurf)) {
        holder = &world.map.vars.FindOrAdd(object.datum);
        holder->type = type;
    }
    return holder ? WriteVar(*holder, *var, value) : RefuseUndefinedVar(TypePathStringId(object), name);
}

void ClearVarStore(Object& object) {
    // A `Del` proc may write to the object again.
    while (object.slots) ReleaseSlots(object);
    if (object.isWatched) ReleaseVarWatchers(object);
}

bool IsPlainTypeVar(Value object, StringId name) {
    const TypeVar* var = FindTypeVar(GetValueTypeId(object), name);
    const std::optional<VarFlags> flags = var && var->isDeclared ? var->flags : BuiltinVarModifier(name);
    return flags && !flags->Has({VarFlag::kGlobal, VarFlag::kConst, VarFlag::kTmp});
}

}  // namespace orvak::server
