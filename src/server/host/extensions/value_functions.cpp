// The values and lists of native libraries. None of this touches the world, so any thread may call it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "api/orvak_extension.h"
#include "server/host/extensions/last_error.h"
#include "utils/strings/shared_block.h"

namespace {

using orvak::server::kOutOfMemory;
using orvak::server::SetExtensionError;

constexpr std::string_view kBadIndex = "Bad index";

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
    if (!text || value->data.text) return true;
    SetExtensionError(kOutOfMemory);
    return false;
}

/// Into a value that holds no text.
void InitCopy(COrvakValue* destination, const COrvakValue* source) {
    *destination = *source;
    if (source->type == ORVAK_TEXT) orvak::CopyShared(source->data.text);
}

COrvakValue* AllocItems(uint32_t count) {
    return static_cast<COrvakValue*>(std::malloc(sizeof(COrvakValue) * count));
}

/// Moves the items that fit into a new buffer of exactly `capacity`; those beyond it must be released already.
bool MoveToBuffer(COrvakValueList* list, uint32_t capacity) {
    COrvakValue* items = capacity > 0 ? AllocItems(capacity) : nullptr;
    if (capacity > 0 && !items) return false;
    if (list->count > 0) std::memcpy(items, list->items, sizeof(COrvakValue) * list->count);
    std::free(list->items);
    list->items = items;
    list->capacity = capacity;
    return true;
}

/// Grows by a quarter, or to `wanted` when that is more; to exactly `wanted` when memory is short.
bool GrowTo(COrvakValueList* list, uint32_t wanted) {
    const uint32_t capacity = list->capacity;
    const uint32_t roomy = std::max(((capacity + capacity / 4) | 3) + 1, wanted);
    if (MoveToBuffer(list, roomy) || (roomy > wanted && MoveToBuffer(list, wanted))) return true;
    SetExtensionError(kOutOfMemory);
    return false;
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

    struct Freer {
        void operator()(COrvakValue* items) const { std::free(items); }
    };
    std::unique_ptr<COrvakValue[], Freer> copies;
    uint32_t count;
};

}  // namespace

extern "C" {

void OrvakValue_Init(COrvakValue* value) {
    SetNull(value);
}

void OrvakValue_InitNum(COrvakValue* value, float number) {
    value->type = ORVAK_NUMBER;
    value->data.text = nullptr;
    value->data.number = number;
}

bool OrvakValue_InitStr(COrvakValue* value, const char* text) {
    return InitText(value, text);
}

void OrvakValue_InitRef(COrvakValue* value, uint8_t type, uint32_t ref) {
    if (type == ORVAK_TEXT) return SetNull(value);
    value->type = type;
    value->data.text = nullptr;
    value->data.ref = ref;
}

void OrvakValue_Free(COrvakValue* value) {
    ReleaseText(value);
    SetNull(value);
}

void OrvakValue_CopyFrom(COrvakValue* destination, const COrvakValue* source) {
    COrvakValue copy;
    InitCopy(&copy, source);
    ReleaseText(destination);
    *destination = copy;
}

void OrvakValue_MoveFrom(COrvakValue* destination, COrvakValue* source) {
    if (destination == source) return;
    ReleaseText(destination);
    *destination = *source;
    SetNull(source);
}

uint8_t OrvakValue_Type(const COrvakValue* value) {
    return value->type;
}

bool OrvakValue_IsNull(const COrvakValue* value) {
    return value->type == ORVAK_NULL;
}

bool OrvakValue_IsNum(const COrvakValue* value) {
    return value->type == ORVAK_NUMBER;
}

bool OrvakValue_IsStr(const COrvakValue* value) {
    return value->type == ORVAK_TEXT;
}

bool OrvakValue_IsList(const COrvakValue* value) {
    const uint8_t type = value->type;
    return (type >= 15 && type <= 28) || (type >= 44 && type <= 57) || (type >= 64 && type <= 68) ||
           (type >= 70 && type <= 73) || (type >= 75 && type <= 82) || type == 84;
}

float OrvakValue_GetNum(const COrvakValue* value) {
    return value->type == ORVAK_NUMBER ? value->data.number : 0.0f;
}

const char* OrvakValue_GetStr(const COrvakValue* value) {
    return value->type == ORVAK_TEXT ? value->data.text : nullptr;
}

uint32_t OrvakValue_GetRef(const COrvakValue* value) {
    switch (value->type) {
        case ORVAK_NULL:
        case ORVAK_TEXT:
        case ORVAK_NUMBER: return 0;
        default: return value->data.ref;
    }
}

void OrvakValue_SetNum(COrvakValue* value, float number) {
    ReleaseText(value);
    OrvakValue_InitNum(value, number);
}

bool OrvakValue_SetStr(COrvakValue* value, const char* text) {
    if (value->type == ORVAK_TEXT && value->data.text == text) return true;
    // The text may lie in the block that is released.
    COrvakValue replacement;
    const bool isCopied = InitText(&replacement, text);
    ReleaseText(value);
    *value = replacement;
    return isCopied;
}

void OrvakValue_SetRef(COrvakValue* value, uint8_t type, uint32_t ref) {
    ReleaseText(value);
    OrvakValue_InitRef(value, type, ref);
}

bool OrvakValue_Equals(const COrvakValue* a, const COrvakValue* b) {
    if (a->type != b->type) return false;
    switch (a->type) {
        case ORVAK_NULL: return true;
        case ORVAK_TEXT:
            if (!a->data.text || !b->data.text) return a->data.text == b->data.text;
            return std::strcmp(a->data.text, b->data.text) == 0;
        case ORVAK_NUMBER: return a->data.number == b->data.number;
        default: return a->data.ref == b->data.ref;
    }
}

void OrvakValueList_Init(COrvakValueList* list) {
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
}

bool OrvakValueList_InitCount(COrvakValueList* list, uint32_t count) {
    OrvakValueList_Init(list);
    if (count == 0) return true;
    list->items = AllocItems(count);
    if (!list->items) {
        SetExtensionError(kOutOfMemory);
        return false;
    }
    for (uint32_t index = 0; index < count; ++index) SetNull(&list->items[index]);
    list->count = list->capacity = count;
    return true;
}

void OrvakValueList_Free(COrvakValueList* list) {
    while (list->count > 0) ReleaseText(&list->items[--list->count]);
    std::free(list->items);
    OrvakValueList_Init(list);
}

bool OrvakValueList_SetCount(COrvakValueList* list, uint32_t count) {
    if (count >= list->capacity && !GrowTo(list, count)) return false;
    for (; list->count < count; ++list->count) SetNull(&list->items[list->count]);
    while (list->count > count) OrvakValue_Free(&list->items[--list->count]);
    return true;
}

bool OrvakValueList_SetCapacity(COrvakValueList* list, uint32_t capacity) {
    if (capacity == list->capacity) return true;
    COrvakValue* items = capacity > 0 ? AllocItems(capacity) : nullptr;
    if (capacity > 0 && !items) {
        SetExtensionError(kOutOfMemory);
        return false;
    }
    while (list->count > capacity) OrvakValue_Free(&list->items[--list->count]);
    if (list->count > 0) std::memcpy(items, list->items, sizeof(COrvakValue) * list->count);
    std::free(list->items);
    list->items = items;
    list->capacity = capacity;
    return true;
}

bool OrvakValueList_CopyFrom(COrvakValueList* destination, const COrvakValueList* source) {
    if (destination == source) return true;
    if (!OrvakValueList_SetCount(destination, source->count)) return false;
    for (uint32_t index = source->count; index-- > 0;) {
        OrvakValue_CopyFrom(&destination->items[index], &source->items[index]);
    }
    return true;
}

void OrvakValueList_MoveFrom(COrvakValueList* destination, COrvakValueList* source) {
    if (destination == source) return;
    OrvakValueList_Free(destination);
    *destination = *source;
    OrvakValueList_Init(source);
}

bool OrvakValueList_Add(COrvakValueList* list, const COrvakValue* value) {
    return OrvakValueList_InsertAt(list, -1, value);
}

bool OrvakValueList_InsertAt(COrvakValueList* list, int32_t index, const COrvakValue* value) {
    if (index >= 0 && static_cast<uint32_t>(index) > list->count) {
        SetExtensionError(kBadIndex);
        return false;
    }
    return OrvakValueList_Splice(list, index, 0, value, 1);
}

bool OrvakValueList_Splice(COrvakValueList* list, int32_t index, uint32_t deleteCount, const COrvakValue* items,
                           uint32_t insertCount) {
    const uint32_t at = index < 0 ? list->count : static_cast<uint32_t>(index);
    if (at > list->count) {
        SetExtensionError(kBadIndex);
        return false;
    }
    // The items may be the list's own, which growing would free and removing would release.
    const ItemCopies inserted(items, insertCount);
    if (!inserted.IsMade()) {
        SetExtensionError(kOutOfMemory);
        return false;
    }
    const uint32_t deleted = std::min(deleteCount, list->count - at);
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
    if (index > list->count) return 0;
    count = std::min(count, list->count - index);
    if (count == 0) return 0;
    for (uint32_t place = index; place < index + count; ++place) ReleaseText(&list->items[place]);
    std::memmove(&list->items[index], &list->items[index + count], sizeof(COrvakValue) * (list->count - index - count));
    list->count -= count;
    return count;
}

}  // extern "C"
