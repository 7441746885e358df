#pragma once

#include <cstdint>
#include <utility>

#include "api/orvak_extension.h"
#include "server/model/values/owned_value.h"

// The values that cross into native libraries, and their conversions to and from the world's. The functions of
// api/orvak_extension.h are defined in server/host/extensions.

namespace orvak::server {

/// Whether an object of this kind lives by references, so that a library that holds one must keep it alive.
inline bool IsCountedExtType(uint8_t type) {
    switch (ValueBaseKind(TagFromByte(type))) {
        case ValueTag::kNull:
        case ValueTag::kTurf:
        case ValueTag::kString:
        case ValueTag::kNumber: return false;
        default: return true;
    }
}

/// Whether a library's list can be read and changed: there, with no more items than room, and with a buffer when it
/// has room. A list that fails this was never made by the list functions, and is left alone.
inline bool IsUsableExtList(const COrvakValueList* list) {
    return list && list->count <= list->capacity && (list->items || list->capacity == 0);
}

/// Whether the object that a reference names is there. Null, texts and numbers always are.
bool ValueTargetExists(Value value);

/// Replaces `out`, freeing its text. A text is copied; no reference is added. World thread only.
void WorldValueToExt(Value value, COrvakValue* out);

/// A text is interned. With a reference for the caller; null for an object that is gone. World thread only.
OwnedValue ExtValueToWorldRef(const COrvakValue* value);

/// As `ExtValueToWorldRef`, without the reference. A text is still interned.
Value ExtValueToWorld(const COrvakValue* value);

/// One value, freed at the end of the scope.
class OrvakValue {
public:
    OrvakValue() { OrvakValue_Init(&held); }
    OrvakValue(const OrvakValue& other) : OrvakValue() { OrvakValue_CopyFrom(&held, &other.held); }
    /// A copy.
    explicit OrvakValue(const COrvakValue* value) : OrvakValue() { OrvakValue_CopyFrom(&held, value); }
    /// Takes over what the value holds, and leaves it null.
    static OrvakValue Adopt(COrvakValue* value) {
        OrvakValue adopted;
        OrvakValue_MoveFrom(&adopted.held, value);
        return adopted;
    }
    OrvakValue(OrvakValue&& other) noexcept : OrvakValue() { Swap(other); }
    OrvakValue& operator=(OrvakValue other) noexcept {
        Swap(other);
        return *this;
    }
    ~OrvakValue() { OrvakValue_Free(&held); }

    void Swap(OrvakValue& other) noexcept { std::swap(held, other.held); }

    COrvakValue* Get() { return &held; }
    const COrvakValue* Get() const { return &held; }

private:
    COrvakValue held;
};

/// One list, freed at the end of the scope.
class OrvakValueListOwner {
public:
    OrvakValueListOwner() { OrvakValueList_Init(&held); }
    OrvakValueListOwner(const OrvakValueListOwner& other) : OrvakValueListOwner() {
        OrvakValueList_CopyFrom(&held, &other.held);
    }
    /// A copy of so many values; empty when there is no memory for them.
    OrvakValueListOwner(const COrvakValue* items, uint32_t count) : OrvakValueListOwner() {
        if (count > 0) OrvakValueList_Splice(&held, 0, 0, items, count);
    }
    OrvakValueListOwner(OrvakValueListOwner&& other) noexcept : OrvakValueListOwner() { std::swap(held, other.held); }
    OrvakValueListOwner& operator=(const OrvakValueListOwner&) = delete;
    ~OrvakValueListOwner() { OrvakValueList_Free(&held); }

    COrvakValue* At(uint32_t index) { return &held.items[index]; }
    uint32_t Count() const { return held.count; }
    bool Splice(int32_t index, uint32_t deleteCount, const COrvakValue* items, uint32_t insertCount) {
        return OrvakValueList_Splice(&held, index, deleteCount, items, insertCount);
    }

    COrvakValueList* Get() { return &held; }
    const COrvakValueList* Get() const { return &held; }

private:
    COrvakValueList held;
};

}  // namespace orvak::server
