/*
 * Reads and writes items by index, measures lists, builds them from pairs and picks from them. An
 * index expression first follows a pointer, then offers the operation to an operator proc, and
 * only then goes by the type of the index: a number is a position, other keys are associations or
 * names. Positions count from 1 and are reduced by one in unsigned arithmetic, so that position 0
 * wraps to a huge offset and is refused like one past the end. A read that fails reports the error
 * and gives an empty value.
 */
#include "server/builtins/lists/list_access.h"

#include <array>

#include "server/builtins/builtin_vars.h"
#include "server/builtins/files/file_builtins.h"
#include "server/builtins/lists/list_operations.h"
#include "server/builtins/lists/plain_lists.h"
#include "server/builtins/pointers.h"
#include "server/builtins/script_random.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "server/procs/call_stack.h"
#include "server/procs/proc_calls.h"
#include "server/procs/upward_calls.h"
#include "server/storage/savefiles/savefile_entries.h"
#include "utils/numbers/conversions.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

// Lets a failing read report its error and return in one expression.
OwnedValue Refuse(std::string_view message) {
    RuntimeError(message);
    return {};
}

uint32_t PositionOf(Value index) {
    return FloatToU32Clamped(index.AsNumber());
}

// The position counts bytes, but the result is the whole character: in "é!" position 1 gives "é",
// which takes two bytes, and position 3 gives "!".
OwnedValue CharacterAt(std::string_view text, uint32_t position) {
    if (position - 1 >= text.size()) return Refuse(kIndexOutOfBounds);
    return OwnedValue(InternStringValue(Utf8ToChar(Utf8DecodeChar(text.substr(position - 1)).codePoint)));
}

// The order decides: a number is a position even in a plain list with associations, and a plain
// list takes any other key before the test for strings, which savefiles and vars need.
OwnedValue ReadDirectly(Value value, Value index) {
    if (std::optional<OwnedValue> result = CallOperatorProc(value, Opcode::kListGet, {&index, 1}))
        return std::move(*result);
    if (index.IsNumber()) return ListGetItem(value, PositionOf(index));
    if (const ListRecord* list = GetList(value)) return OwnedValue(GetListAssociation(*list, index));
    if (!index.IsString()) return Refuse("bad index");
    if (value.Is(ValueTag::kSavefile)) return ReadSavefileEntry(value.datum, index.datum);
    const bool namesVar = FamilyOf(value) == ListFamily::kVars || value.Is(ValueTag::kDatum);
    return namesVar ? ReadBuiltinVar(VarsListOwner(value), index.datum) : Refuse("bad index");
}

void WriteDirectly(Value value, Value index, Value item) {
    const Value args[] = {index, item};
    if (CallOperatorProc(value, Opcode::kListSet, args)) return;
    if (index.IsNumber()) return ListSetItem(value, PositionOf(index), item);
    if (ListRecord* list = GetList(value)) {
        if (!SetListAssociation(*list, index, item)) RuntimeError("cannot append to list");
    } else if (index.IsString() && value.Is(ValueTag::kSavefile)) {
        if (!WriteSavefileEntry(value.datum, index.datum, item)) RuntimeError("bad file output");
    } else if (index.IsString() && FamilyOf(value) == ListFamily::kVars) {
        WriteBuiltinVar(VarsListOwner(value), index.datum, item);
    } else {
        RuntimeError("bad index");
    }
}

/// False when the kind of list allows no such write.
bool WriteItem(Value list, uint32_t index, Value item) {
    // The index is from 0 here, and ListSetItem has checked it against the length for the first
    // three kinds.
    switch (FamilyOf(list)) {
        case ListFamily::kPlain: return ReplaceListRange(*GetList(list), {index, index + 1}, {&item, 1});
        case ListFamily::kArgs: ValueAssign((*ProcArgsOfInstance(list.datum))[index], item); return true;
        case ListFamily::kFilters: EditAtomFilterList(GetRefRecord(list.datum)->owner, index, item); return true;
        case ListFamily::kDirectory: return RenameSavefileEntry(list.datum, index, IdIfType(item, ValueTag::kString));
        default: return false;
    }
}

/// The tables whose live records an index into the world's contents counts, in its order; every turf follows them.
/// A walk meets the turfs before the areas.
struct IndexedWorldTable {
    const RecordSlots* table;
    ValueTag tag;
};

// WorldContentsItemAt and WorldContentsByIndex both go by this order, and must agree for a place
// that a search finds to read back the same item.
std::array<IndexedWorldTable, 3> IndexedWorldTables() {
    return {{{&world.mobs, ValueTag::kMob}, {&world.objs, ValueTag::kObj}, {&world.areas, ValueTag::kArea}}};
}

// Walks the ids and counts only the live ones. With 2 mobs, 3 objs and 1 area, position 5 is the
// third obj, and position 8 leaves 8 - 1 - 6 = 1, the second turf.
OwnedValue WorldContentsItemAt(uint32_t position) {
    uint32_t passed = 0;
    for (const auto& [table, tag] : IndexedWorldTables()) {
        for (uint32_t id = 0; id < table->IdLimit(); ++id) {
            if (table->FindCounted(id) && ++passed == position) return OwnedValue(Value{tag, id});
        }
    }
    const uint32_t turf = position - 1 - passed;
    return turf < world.map.extent.TurfCount() ? OwnedValue(MakeTurfValue(turf)) : Refuse(kIndexOutOfBounds);
}

}  // namespace

OwnedValue ReadListIndex(Value value, Value index) {
    if (!value.Is(ValueTag::kPointer)) return ReadDirectly(value, index);
    // The root keeps what the pointer led to alive while an operator proc runs.
    return ReadDirectly(RootedValue(FollowPointers(value)).Get(), index);
}

void WriteListIndex(Value value, Value index, Value item) {
    if (!value.Is(ValueTag::kPointer)) return WriteDirectly(value, index, item);
    WriteDirectly(RootedValue(FollowPointers(value)).Get(), index, item);
}

ValueArray WorldContentsByIndex() {
    ValueArray items;
    for (const auto& [table, tag] : IndexedWorldTables()) {
        for (uint32_t id = 0; id < table->IdLimit(); ++id) {
            if (table->FindCounted(id)) items.Push(Value{tag, id});
        }
    }
    for (uint32_t turf = 0; turf < world.map.extent.TurfCount(); ++turf) items.Push(MakeTurfValue(turf));
    return items;
}

OwnedValue ListGetItem(Value list, uint32_t position) {
    if (const ListRecord* record = GetList(list)) {
        return position - 1 < record->length ? OwnedValue(record->items[position - 1]) : Refuse(kIndexOutOfBounds);
    }
    if (list.IsString()) return CharacterAt(StringText(list.datum), position);
    if (FamilyOf(list) == ListFamily::kNone) return Refuse("cannot read from list");
    if (FamilyOf(list) == ListFamily::kWorldContents) return WorldContentsItemAt(position);
    // Walks the list and stops where the count reaches the position; for position 0 it never does,
    // and the walk ends without an item.
    std::optional<OwnedValue> item =
        FindInList(list, {}, [passed = 0u, position](Value) mutable { return ++passed == position; });
    return item ? std::move(*item) : Refuse(kIndexOutOfBounds);
}

void ListSetItem(Value list, uint32_t position, Value item) {
    using enum ListFamily;
    const ListFamily family = FamilyOf(list);
    // Only these kinds are measured first; a directory reports failure through WriteItem, and the
    // rest accept no write.
    const bool hasBounds = family == kPlain || family == kArgs || family == kFilters;
    if (hasBounds && position - 1 >= GetValueListLength(list)) return RuntimeError(kIndexOutOfBounds);
    if (!WriteItem(list, position - 1, item)) RuntimeError("cannot write to indexed value in this type of list");
}

uint32_t GetValueListLength(Value list) {
    if (const ListRecord* record = GetList(list)) return record->length;
    if (FamilyOf(list) == ListFamily::kWorldContents) {
        return world.mobs.LiveCount() + world.objs.LiveCount() + world.areas.LiveCount() + world.map.extent.TurfCount();
    }
    uint32_t length = 0;
    // The test is true only if the count wraps to 0, so in practice the walk passes every item and
    // the count is the length.
    FindInList(list, {}, [&length](Value) { return ++length == 0; });
    return length;
}

uint32_t ValueLength(Value value) {
    switch (value.tag) {
        case ValueTag::kString: return GetStringEntry(value.datum).length;
        case ValueTag::kFile: return FileLength(value);
        case ValueTag::kSavefile: return SavefileSize(value.datum);
        case ValueTag::kResource: {
            const CacheEntry* entry = world.resources->GetEntry(value.datum);
            return entry ? entry->size : 0;
        }
        default: return IsListTag(value.tag) || value.Is(ValueTag::kRefRecord) ? GetValueListLength(value) : 0;
    }
}

// Items without a key arrive with their position for one, so for "a", "b" the key 1 meets length 0
// and the key 2 meets length 1, and both are appended. A last key without a value is passed over.
OwnedValue NewListFromPairs(std::span<const Value> pairs) {
    RootedValue list(NewList());
    for (size_t index = 0; index + 1 < pairs.size(); index += 2) {
        ListRecord& record = *GetList(list.Get());
        const Value key = pairs[index];
        // Any other number is a key like any other: list((5) = "x") holds 5, not a fifth item.
        if (key.IsNumber() && PositionOf(key) == record.length + 1) {
            ListAppendOne(list.Get(), pairs[index + 1]);
        } else if (!SetListAssociation(record, key, pairs[index + 1])) {
            RuntimeError("cannot append to list");
        }
    }
    return list.Take();
}

OwnedValue PickFromList(Value list) {
    if (!IsListTag(list.tag)) return OwnedValue(list);
    const uint32_t length = GetValueListLength(list);
    if (length == 0) return Refuse("pick() from empty list");
    // A fraction from 0 up to but not including 1 gives positions from 1 to the length: with 4
    // items, 0.6 gives 2.4, cut to 2, and so position 3.
    return ListGetItem(list, static_cast<uint32_t>(length * RandomFraction()) + 1);
}

}  // namespace orvak::server
