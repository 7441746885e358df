#pragma once

#include <cstdint>
#include <memory>

#include "server/model/world/world.h"

// Pointers, filter references, savefile buffers and internal objects. Each is made without a reference, and is null
// when its table is full.

namespace orvak::server {

/// A pointer to a var of an object or an item of a list. It takes a reference to both values.
Value NewPointerRecord(PointerKind kind, Value target, Value key);

/// A pointer to a global or into a call: `target` is the definition or the instance id, `key` the slot's number.
Value AllocPointerRecord(PointerKind kind, uint32_t target, uint32_t key);

/// An owner that is an internal object gains a reference. For one that is a filter of the pool, the caller adds it.
Value AllocRefRecord(Value owner, uint8_t filterKind = 0, uint8_t filterTag = 0);

/// The one buffer of this entry of the savefile.
Value AllocateSavefileBuf(uint32_t savefile, StringId path);

Value NewInternalObject(InternalKind kind, std::unique_ptr<InternalData> data);

/// The native side of an internal object of this kind, whose data is a `Data`; null for any other value.
template <typename Data>
Data* GetInternalData(Value value, InternalKind kind) {
    const InternalObject* object = GetInternalObj(IdIfType(value, ValueTag::kInternalObject));
    return object && object->kind == kind ? static_cast<Data*>(object->data.get()) : nullptr;
}

// What the last release does to each. The record must exist.
void DeletePointerRecord(uint32_t id);
void DeleteRefRecord(uint32_t id);
void DeleteSavefileBuf(uint32_t id);
void DeleteInternalObj(uint32_t id);

}  // namespace orvak::server
