#pragma once

#include <optional>
#include <vector>

#include "server/model/values/owned_value.h"

// The vars that scripts declare. Built-in vars are fields of records and appearances, and are not reached from here. A
// plain `Value` that is read comes without a reference.
//
// A call site keeps `{object.type, FindTypeVar(object.type, name)}` and then needs only `ReadVar` and `WriteVar`.

namespace orvak::server {

/// Builds the type's layout from its own declarations and overrides and from its parent's. Nobody need call it ahead of
/// time, but the world's var values and id arrays must have been loaded.
VarLayout& BuildVarLayout(Type& type);

inline VarLayout& GetVarLayout(Type& type) {
    return type.varLayout ? *type.varLayout : BuildVarLayout(type);
}

/// Null when the type has no such declared var.
inline TypeVar* FindTypeVar(TypeId type, StringId name) {
    Type* record = GetTypeRecord(type);
    return record ? GetVarLayout(*record).Find(name) : nullptr;
}

/// `var` is of the object's type, here and below.
inline Value ReadVar(const Object& object, const TypeVar& var) {
    return var.slot < object.slotCount ? object.slots[var.slot] : *var.unwritten;
}

/// The var's place in the object, if a write to it needs nothing but the counting of references. Else null.
inline Value* FindPlainSlot(Object& object, const TypeVar& var) {
    return var.slot < object.slotCount && !object.isWatched ? &object.slots[var.slot] : nullptr;
}

/// As `FindPlainSlot`, but a declared var that the object has yet to write is first given its place, with the initial
/// value in it. Null for a shared var, one that is not declared, and a watched object. It runs no proc and never
/// throws.
Value* MakePlainSlot(Object& object, TypeVar& var);

/// Any write that `FindPlainSlot` refuses.
bool WriteVarSlowly(Object& object, TypeVar& var, Value value);

/// Adds a reference to the value. A constant raises a runtime error.
inline bool WriteVar(Object& object, TypeVar& var, Value value) {
    Value* slot = FindPlainSlot(object, var);
    if (!slot) return WriteVarSlowly(object, var, value);
    ValueAssign(*slot, value);
    return true;
}

// The same by name, for any object or turf.

/// Nothing when the object has no such declared var.
std::optional<Value> FindVarValue(Value object, StringId name);

/// An undefined var is a runtime error.
Value GetVarValue(Value object, StringId name);
Value GetVarValueQuiet(Value object, StringId name);

/// What `initial()` gives, for built-in vars too.
OwnedValue GetInitialVarValue(Value object, StringId name);

/// An undefined var is a runtime error.
bool SetObjVar(Value object, StringId name, Value value);

/// Releases the object's values and tells its watchers that it is gone. Its vars have their initial values again.
void ClearVarStore(Object& object);

/// Whether the var, declared or built in, is neither global, constant nor temporary: whether a savefile keeps it.
bool IsPlainTypeVar(Value object, StringId name);

/// Nothing for a name that is no built-in var in a world of this version.
std::optional<VarFlags> BuiltinVarModifier(StringId name);

/// What the object's `vars` lists: the declared vars, then the built-in ones.
std::vector<StringId> CollectVarNames(Value object);

}  // namespace orvak::server
