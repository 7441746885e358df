// The values and lists of native libraries. None of this touches the world, so any thread may call it.
//
// A library may pass null pointers and lists that it has damaged: a null value pointer reads as a null value and a
// change through it does nothing or fails, and a list that is not usable (IsUsableExtList) is not touched.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "api/orvak_extension.h"
#include "server/builtins/files/extension_values.h"
#include "server/host/extensions/last_error.h"
#include "utils/strings/shared_block.h"

namespace {

using orvak::server::FailExtensionCall;
using orvak::server::IsUsableExtList;
using orvak::server::kBadList;
using orvak::server::kMissingArgument;
using orvak::server::kOutOfMemory;

constexpr std::string_view kBadIndex = "Bad index";

/// What a null value pointer reads as.
constexpr COrvakValue kNoValue{};

const COrvakValue& Read(const COrvakValue* value) {
    return value ? *value : kNoValue;
}

/// The failure for a list that is not usable.
bool RefuseList(const COrvakValueList* list) {
    return FailExtensionCall(list ? kBadList : kMissingArgument);
}

/// A counted block holding a copy of the text; null when there is no memory.
char* NewTextBlock(const char* text) {
    const size_t length = std::strlen(text);
    auto* block = static_cast<char*>(orvak::AllocShared(length + 1));
    if (block) std::memcpy(block, text, length + 1);
    return block;
}

void ReleaseText(COrvakValue* value) {
    if (value->type == ORVAK_TEXT) orvak::FreeShared(value->data.text);
}

void SetNull(COrvakValue* value) {
    value->type = ORVAK_NULL;
    value->data.text = nullptr;
}

/// Into a value that holds no text.
bool InitText(COrvakValue* value, const char* text) {
    value->type = ORVAK_TEXT;
    value->data.text = text ? NewTextBlock(text) : nullptr;
    return !text || value->data.text || FailExtensionCall(kOutOfMemory);
}

/// Into a value that holds no text.
void InitCopy(COrvakValue* destination, const COrvakValue* source) {
    *destination = *source;
    if (source->type == ORVAK_TEXT) orvak::CopyShared(source->data.text);
}

COrvakValue* AllocItems(uint32_t count) {
    return static_cast<COrvakValue*>(std::malloc(sizeof(COrvakValue) * count));
}

/// Items on the C heap, where the lists keep theirs.
struct ItemsFreer {
    void operator()(COrvakValue* items) const { std::free(items); }
};
using OwnedItems = std::unique_ptr<COrvakValue[], ItemsFreer>;

/// A new buffer for exactly `capacity` items, and none for 0.
struct ItemBuffer {
    explicit ItemBuffer(uint32_t capacity) : items(capacity > 0 ? AllocItems(capacity) : nullptr), capacity(capacity) {}

    /// False when there was no memory for it.
    bool IsMade() const { return items || capacity == 0; }

    OwnedItems items;
    uint32_t capacity;
};

/// Moves the items into the buffer, whose capacity they must fit: those beyond it are released already.
void MoveInto(COrvakValueList* list, ItemBuffer buffer) {
    if (list->count > 0) std::memcpy(buffer.items.get(), list->items, sizeof(COrvakValue) * list->count);
    std::free(list->items);
    list->items = buffer.items.release();
    list->capacity = buffer.capacity;
}

/// Grows by a quarter, or to `wanted` when that is more; to exactly `wanted` when memory is short.
bool GrowTo(COrvakValueList* list, uint32_t wanted) {
    const uint32_t capacity = list->capacity;
    const uint32_t roomy = std::max(((capacity + capacity / 4) | 3) + 1, wanted);
    ItemBuffer buffer(roomy);
    if (!buffer.IsMade() && roomy > wanted) buffer = ItemBuffer(wanted);
    if (!buffer.IsMade()) return FailExtensionCall(kOutOfMemory);
    MoveInto(list, std::move(buffer));
    return true;
}

/// Copies of values that may lie in the list itself, taken before it changes.
struct ItemCopies {
    explicit ItemCopies(const COrvakValue* items, uint32_t count) : count(count) {
        if (count == 0) return;
        copies.reset(AllocItems(count));
        if (!copies) return;
        for (uint32_t index = 0; index < count; ++index) InitCopy(&copies[index], &items[index]);
    }
    ~ItemCopies() {
        for (uint32_t index = 0; copies && index < count; ++index) ReleaseText(&copies[index]);
    }

    bool IsMade() const { return count == 0 || copies; }

    OwnedItems copies;
    uint32_t count;
};

}  // namespace

extern "C" {

void OrvakValue_Init(COrvakValue* value) {
    if (value) SetNull(value);
}

void OrvakValue_InitNum(COrvakValue* value, float number) {
    if (!value) return;
    value->type = ORVAK_NUMBER;
    value->data.text = nullptr;
    value->data.number = number;
}

bool OrvakValue_InitStr(COrvakValue* value, const char* text) {
    return value ? InitText(value, text) : FailExtensionCall(kMissingArgument);
}

void OrvakValue_InitRef(COrvakValue* value, uint8_t type, uint32_t ref) {
    if (!value) return;
    if (type == ORVAK_TEXT) return SetNull(value);
    value->type = type;
    value->data.text = nullptr;
    value->data.ref = ref;
}

void OrvakValue_Free(COrvakValue* value) {
    if (!value) return;
    ReleaseText(value);
    SetNull(value);
}

void OrvakValue_CopyFrom(COrvakValue* destination, const COrvakValue* source) {
    if (!destination) return;
    COrvakValue copy;
    InitCopy(&copy, &Read(source));
    ReleaseText(destination);
    *destination = copy;
}

void OrvakValue_MoveFrom(COrvakValue* destination, COrvakValue* source) {
    if (!destination || destination == source) return;
    if (!source) return OrvakValue_Free(destination);
    ReleaseText(destination);
    *destination = *source;
    SetNull(source);
}

uint8_t OrvakValue_Type(const COrvakValue* value) {
    return Read(value).type;
}

bool OrvakValue_IsNull(const COrvakValue* value) {
    return Read(value).type == ORVAK_NULL;
}

bool OrvakValue_IsNum(const COrvakValue* value) {
    return Read(value).type == ORVAK_NUMBER;
}

bool OrvakValue_IsStr(const COrvakValue* value) {
    return Read(value).type == ORVAK_TEXT;
}

bool OrvakValue_IsList(const COrvakValue* value) {
    return orvak::IsListTag(orvak::TagFromByte(Read(value).type));
}

float OrvakValue_GetNum(const COrvakValue* value) {
    const COrvakValue& read = Read(value);
    return read.type == ORVAK_NUMBER ? read.data.number : 0.0f;
}

const char* OrvakValue_GetStr(const COrvakValue* value) {
    const COrvakValue& read = Read(value);
    return read.type == ORVAK_TEXT ? read.data.text : nullptr;
}

uint32_t OrvakValue_GetRef(const COrvakValue* value) {
    const COrvakValue& read = Read(value);
    switch (read.type) {
        case ORVAK_NULL:
        case ORVAK_TEXT:
        case ORVAK_NUMBER: return 0;
        default: return read.data.ref;
    }
}

void OrvakValue_SetNum(COrvakValue* value, float number) {
    if (!value) return;
    ReleaseText(value);
    OrvakValue_InitNum(value, number);
}

bool OrvakValue_SetStr(COrvakValue* value, const char* text) {
    if (!value) return FailExtensionCall(kMissingArgument);
    if (value->type == ORVAK_TEXT && value->data.text == text) return true;
    // The text may lie in the block that is released.
    COrvakValue replacement;
    const bool isCopied = InitText(&replacement, text);
    ReleaseText(value);
    *value = replacement;
    return isCopied;
}

void OrvakValue_SetRef(COrvakValue* value, uint8_t type, uint32_t ref) {
    if (!value) return;
    ReleaseText(value);
    OrvakValue_InitRef(value, type, ref);
}

bool OrvakValue_Equals(const COrvakValue* first, const COrvakValue* second) {
    const COrvakValue& a = Read(first);
    const COrvakValue& b = Read(second);
    if (a.type != b.type) return false;
    switch (a.type) {
        case ORVAK_NULL: return true;
        case ORVAK_TEXT:
            if (!a.data.text || !b.data.text) return a.data.text == b.data.text;
            return std::strcmp(a.data.text, b.data.text) == 0;
        case ORVAK_NUMBER: return a.data.number == b.data.number;
        default: return a.data.ref == b.data.ref;
    }
}

void OrvakValueList_Init(COrvakValueList* list) {
    if (!list) return;
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
}

bool OrvakValueList_InitCount(COrvakValueList* list, uint32_t count) {
    if (!list) return FailExtensionCall(kMissingArgument);
    OrvakValueList_Init(list);
    if (count == 0) return true;
    list->items = AllocItems(count);
    if (!list->items) return FailExtensionCall(kOutOfMemory);
    for (uint32_t index = 0; index < count; ++index) SetNull(&list->items[index]);
    list->count = list->capacity = count;
    return true;
}

void OrvakValueList_Free(COrvakValueList* list) {
    if (!IsUsableExtList(list)) return;
    while (list->count > 0) ReleaseText(&list->items[--list->count]);
    std::free(list->items);
    OrvakValueList_Init(list);
}

bool OrvakValueList_SetCount(COrvakValueList* list, uint32_t count) {
    if (!IsUsableExtList(list)) return RefuseList(list);
    if (count >= list->capacity && !GrowTo(list, count)) return false;
    for (; list->count < count; ++list->count) SetNull(&list->items[list->count]);
    while (list->count > count) OrvakValue_Free(&list->items[--list->count]);
    return true;
}

bool OrvakValueList_SetCapacity(COrvakValueList* list, uint32_t capacity) {
    if (!IsUsableExtList(list)) return RefuseList(list);
    if (capacity == list->capacity) return true;
    ItemBuffer buffer(capacity);
    if (!buffer.IsMade()) return FailExtensionCall(kOutOfMemory);
    while (list->count > capacity) OrvakValue_Free(&list->items[--list->count]);
    MoveInto(list, std::move(buffer));
    return true;
}

bool OrvakValueList_CopyFrom(COrvakValueList* destination, const COrvakValueList* source) {
    if (!IsUsableExtList(source)) return RefuseList(source);
    if (destination == source) return true;
    if (!OrvakValueList_SetCount(destination, source->count)) return false;
    for (uint32_t index = source->count; index-- > 0;) {
        OrvakValue_CopyFrom(&destination->items[index], &source->items[index]);
    }
    return true;
}

void OrvakValueList_MoveFrom(COrvakValueList* destination, COrvakValueList* source) {
    if (destination == source || !IsUsableExtList(destination) || !IsUsableExtList(source)) return;
    OrvakValueList_Free(destination);
    *destination = *source;
    OrvakValueList_Init(source);
}

bool OrvakValueList_Add(COrvakValueList* list, const COrvakValue* value) {
    return OrvakValueList_InsertAt(list, -1, value);
}

bool OrvakValueList_InsertAt(COrvakValueList* list, int32_t index, const COrvakValue* value) {
    return OrvakValueList_Splice(list, index, 0, &Read(value), 1);
}

bool OrvakValueList_Splice(COrvakValueList* list, int32_t index, uint32_t deleteCount, const COrvakValue* items,
                           uint32_t insertCount) {
    if (!IsUsableExtList(list)) return RefuseList(list);
    if (!items && insertCount > 0) return FailExtensionCall(kMissingArgument);
    const uint32_t at = index < 0 ? list->count : static_cast<uint32_t>(index);
    if (at > list->count) return FailExtensionCall(kBadIndex);
    const uint32_t deleted = std::min(deleteCount, list->count - at);
    // A count beyond 32 bits is more than any buffer could hold.
    if (insertCount > deleted && insertCount - deleted > UINT32_MAX - list->count) {
        return FailExtensionCall(kOutOfMemory);
    }
    // The items may be the list's own, which growing would free and removing would release.
    const ItemCopies inserted(items, insertCount);
    if (!inserted.IsMade()) return FailExtensionCall(kOutOfMemory);
    if (insertCount > deleted) {
        const uint32_t growth = insertCount - deleted;
        const uint32_t oldCount = list->count;
        if (!OrvakValueList_SetCount(list, oldCount + growth)) return false;
        std::memmove(&list->items[at + growth], &list->items[at], sizeof(COrvakValue) * (oldCount - at));
        for (uint32_t place = at; place < at + growth; ++place) SetNull(&list->items[place]);
    } else if (deleted > insertCount) {
        OrvakValueList_RemoveAt(list, at, deleted - insertCount);
    }
    for (uint32_t offset = 0; offset < insertCount; ++offset) {
        OrvakValue_CopyFrom(&list->items[at + offset], &inserted.copies[offset]);
    }
    return true;
}

uint32_t OrvakValueList_RemoveAt(COrvakValueList* list, uint32_t index, uint32_t count) {
    if (!IsUsableExtList(list) || index > list->count) return 0;
    count = std::min(count, list->count - index);
    if (count == 0) return 0;
    for (uint32_t place = index; place < index + count; ++place) ReleaseText(&list->items[place]);
    std::memmove(&list->items[index], &list->items[index + count], sizeof(COrvakValue) * (list->count - index - count));
    list->count -= count;
    return count;
}

}  // extern "C"
