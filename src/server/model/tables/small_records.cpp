#include "server/model/tables/small_records.h"

#include <array>
#include <utility>

#include "server/model/tables/filter_lists.h"
#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"

namespace orvak::server {
namespace {

/// Adds a record with no reference, and lets `fill` set it up.
template <typename Record, typename Fill>
Value AddRecord(IdTable<Record>& table, ValueTag tag, Fill fill) {
    const auto [id, record] = table.Add();
    if (!record) return kNullValue;
    record->refCount = 0;
    fill(*record);
    return {tag, id};
}

uint64_t BufferKey(uint32_t savefile, StringId path) {
    return uint64_t{savefile} << 32 | path;
}

}  // namespace

Value NewPointerRecord(PointerKind kind, Value target, Value key) {
    return AddRecord(world.pointers, ValueTag::kPointer, [&](PointerRecord& pointer) {
        pointer.kind = kind;
        ValueAssign(pointer.target, target);
        ValueAssign(pointer.key, key);
    });
}

Value AllocPointerRecord(PointerKind kind, uint32_t target, uint32_t key) {
    return NewPointerRecord(kind, {ValueTag::kNull, target}, {ValueTag::kNull, key});
}

Value AllocRefRecord(Value owner, uint8_t filterKind, uint8_t filterTag) {
    return AddRecord(world.refRecords, ValueTag::kRefRecord, [&](RefRecord& reference) {
        reference.owner = owner;
        reference.filterKind = filterKind;
        reference.filterTag = filterTag;
        if (owner.Is(ValueTag::kInternalObject)) ValueIncRef(owner);
    });
}

Value AllocateSavefileBuf(uint32_t savefile, StringId path) {
    const uint64_t key = BufferKey(savefile, path);
    if (const auto known = world.savefileBufferIds.find(key); known != world.savefileBufferIds.end()) {
        return {ValueTag::kSavefileBuffer, known->second};
    }
    const Value made = AddRecord(world.savefileBuffers, ValueTag::kSavefileBuffer, [&](SavefileBuffer& buffer) {
        buffer.savefile = savefile;
        buffer.path = path;
    });
    if (!made.IsNull()) world.savefileBufferIds[key] = made.datum;
    return made;
}

Value NewInternalObject(InternalKind kind, std::unique_ptr<InternalData> data) {
    return AddRecord(world.internalObjects, ValueTag::kInternalObject, [&](InternalObject& object) {
        object.kind = kind;
        object.data = std::move(data);
    });
}

void DeletePointerRecord(uint32_t id) {
    const PointerRecord& pointer = *GetPointerRecord(id);
    std::array held{pointer.key, pointer.target};
    world.pointers.Remove(id);
    ReleaseDetachedValues(held);
}

void DeleteRefRecord(uint32_t id) {
    const Value owner = GetRefRecord(id)->owner;
    world.refRecords.Remove(id);
    if (owner.Is(ValueTag::kRefRecord)) FilterDecRef(owner.datum);
    if (owner.Is(ValueTag::kInternalObject)) ValueDecRef(owner);
}

void DeleteSavefileBuf(uint32_t id) {
    const SavefileBuffer buffer = *GetSavefileBuf(id);
    world.savefileBufferIds.erase(BufferKey(buffer.savefile, buffer.path));
    world.savefileBuffers.Remove(id);
    ValueDecRef(MakeRefValue(buffer.savefile, ValueTag::kSavefile));
    StringDecRef(buffer.path);
}

void DeleteInternalObj(uint32_t id) {
    // The data goes last, since its destructor may release values and so run anything.
    const std::unique_ptr<InternalData> data = std::move(GetInternalObj(id)->data);
    world.internalObjects.Remove(id);
}

}  // namespace orvak::server
