// The functions through which native libraries reach the world. Each does its work on the world thread; called on any
// other, it either waits for the world thread to do it or queues it there (cross_thread_calls.h). Nothing may throw
// into a library: a runtime error becomes the last error.
//
// A null pointer where a value is read reads as null (value_functions.cpp); one where a result is to be written fails
// with "missing argument" on the calling thread, before the world is asked. Only a proc's result may be left out.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "api/orvak_extension.h"
#include "server/builtins/builtin_vars.h"
#include "server/builtins/files/extension_values.h"
#include "server/builtins/lists/list_access.h"
#include "server/builtins/lists/list_operations.h"
#include "server/builtins/lists/locate.h"
#include "server/builtins/lists/special_lists.h"
#include "server/builtins/pointers.h"
#include "server/host/extensions/cross_thread_calls.h"
#include "server/host/extensions/extension_references.h"
#include "server/interpreter/object_creation.h"
#include "server/model/map/locations.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "server/model/world/turfs.h"
#include "server/players/sight/view_queries.h"
#include "server/procs/proc_calls.h"
#include "utils/library_version.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBadVarName = "bad var name";
constexpr std::string_view kBadPointer = "bad pointer";
constexpr std::string_view kNotAnAtom = "not an atom";

/// The id that libraries are given for a text that the world does not hold.
constexpr uint32_t kNoStringId = kNoId;
/// The empty text, which every world holds.
constexpr StringId kEmptyStringId = 0;

/// Whether any of the places for results is missing.
template <typename... Results>
bool IsMissing(const Results*... results) {
    return ((results == nullptr) || ...);
}

/// Whether a count of values comes without them.
bool LacksItems(const COrvakValue* values, uint32_t count) {
    return count > 0 && !values;
}

/// The id of a name, `kNoStringId` for one that the world does not hold.
uint32_t NameId(const char* name) {
    const StringId id = name ? FindStringId(name) : kNoId;
    return id == kNoId ? kNoStringId : id;
}

/// The empty text names no var or proc.
bool NamesNothing(uint32_t name) {
    return name == kEmptyStringId || name == kNoStringId;
}

void ClearResult(COrvakValue* result) {
    OrvakValue_Free(result);
}

void ClearResult(COrvakValueList* result) {
    OrvakValueList_Free(result);
}

/// Runs a world operation. A runtime error that it throws becomes the last error, the results are emptied, and the
/// answer is false.
template <typename Operation, typename... Results>
bool Guarded(Operation operation, Results*... results) {
    try {
        return operation();
    } catch (const QXException& exception) {
        const Value thrown = exception.value.Get();
        (ClearResult(results), ...);
        return FailExtensionCall(thrown.IsNull() ? "runtime error" : ShortValueText(thrown));
    } catch (const std::bad_alloc&) {
        (ClearResult(results), ...);
        return FailExtensionCall(kOutOfMemory);
    }
}

/// The places for a function's results, which a missing one fails and a failed operation empties.
template <typename... Results>
struct ResultPlaces {
    std::tuple<Results*...> places;
};

template <typename... Results>
ResultPlaces<Results...> Into(Results*... results) {
    return {{results...}};
}

/// The way into the world of a function that answers in `results`: a result that is missing fails with "missing
/// argument"; a call from another thread waits while the world thread calls `self` with the same arguments; and there
/// `operation` runs guarded.
template <typename... Results, typename Operation, typename... Parameters>
bool AnswerOnWorld(ResultPlaces<Results...> results, Operation operation, bool (*self)(Parameters...),
                   std::type_identity_t<Parameters>... arguments) {
    if (std::apply([](const auto*... places) { return IsMissing(places...); }, results.places)) {
        return FailExtensionCall(kMissingArgument);
    }
    if (!IsOnWorldThread()) return WaitForWorld(self, arguments...);
    return std::apply([&](auto*... places) { return Guarded(operation, places...); }, results.places);
}

/// What a queued call keeps of an argument, and lends to the call when it runs.
OrvakValue Hold(const COrvakValue* value) {
    return OrvakValue(value);
}
const COrvakValue* Lend(const OrvakValue& held) {
    return held.Get();
}
std::string Hold(const char* text) {
    return text;
}
const char* Lend(const std::string& held) {
    return held.c_str();
}
uint32_t Hold(uint32_t number) {
    return number;
}
uint32_t Lend(uint32_t held) {
    return held;
}

/// The way into the world of a function that changes it and answers nothing: a call from another thread is queued, to
/// call `self` on the world thread with copies of the arguments, and answers whether it could be; on the world thread
/// `operation` runs guarded.
template <typename Operation, typename... Parameters>
bool ChangeOnWorld(Operation operation, bool (*self)(Parameters...), std::type_identity_t<Parameters>... arguments) {
    if (IsOnWorldThread()) return Guarded(operation);
    return PostToWorld([self, held = std::tuple(Hold(arguments)...)] {
        std::apply([self](const auto&... copies) { (void)self(Lend(copies)...); }, held);
    });
}

/// Writes a value that came with a reference into the result, if there is one. A counted one is kept as a temporary.
void GiveResult(OwnedValue value, COrvakValue* result) {
    if (!result) return;
    WorldValueToExt(value.Get(), result);
    if (IsCountedExtType(TagToByte(value->tag)) && RegisterExtTemp(value.Get())) (void)value.Release();
}

bool IsReadableListType(uint8_t type, bool takesPointers) {
    const ValueTag tag = TagFromByte(type);
    return IsListTag(tag) || tag == ValueTag::kRefRecord || (takesPointers && tag == ValueTag::kPointer);
}

/// A copy of the items for a queued call, or nothing, with "Out of memory!", when they cannot all be copied: a call
/// with some of them would cut a list short or call a proc with too few arguments.
std::optional<OrvakValueListOwner> CopyForQueue(const COrvakValue* items, uint32_t count) {
    OrvakValueListOwner copy(items, count);
    if (copy.Count() == count) return copy;
    SetExtensionError(kOutOfMemory);
    return std::nullopt;
}

/// The world's list, or null. A list of filters is one only where pointers may be followed.
OwnedValue WorldList(const COrvakValue* list, bool followsPointers) {
    if (!IsReadableListType(OrvakValue_Type(list), followsPointers)) return {};
    OwnedValue value = ExtValueToWorldRef(list);
    if (followsPointers) value = FollowPointers(value.Get());
    if (!followsPointers && value->Is(ValueTag::kRefRecord)) return {};
    return FamilyOf(value.Get()) != ListFamily::kNone ? std::move(value) : OwnedValue();
}

/// The values, each with a reference, kept where a deletion can find them.
class WorldArguments {
public:
    WorldArguments(const COrvakValue* values, uint32_t count) {
        held.reserve(count);
        for (uint32_t index = 0; index < count; ++index) held.push_back(ExtValueToWorldRef(&values[index]).Release());
        root.emplace(held);
    }
    ~WorldArguments() {
        const std::span<Value> values = root->Values();
        root.reset();
        ReleaseDetachedValues(values);
    }

    std::span<Value> Values() { return root->Values(); }

private:
    std::vector<Value> held;
    std::optional<RootedSpan> root;
};

/// Bytes of UTF-8, with each malformed byte as the three of U+FFFD.
uint32_t SanitizedUtf8Bytes(std::string_view text) {
    uint32_t length = 0;
    while (!text.empty()) {
        const DecodedChar decoded = Utf8DecodeChar(text);
        length += static_cast<uint32_t>(Utf8EncodedLength(decoded.codePoint));
        text.remove_prefix(std::max<size_t>(decoded.length, 1));
    }
    return length;
}

/// A pointer that the world made. World thread only.
bool IsWorldPointer(const COrvakValue* pointer) {
    return OrvakValue_Type(pointer) == ORVAK_POINTER && ExtValueToWorld(pointer).Is(ValueTag::kPointer);
}

bool IsLocalType(uint8_t type) {
    return type == ORVAK_NULL || type == ORVAK_NUMBER || type == ORVAK_TEXT;
}

/// Of these kinds the world keeps no count that a library could read: values held in place, and a turf's lists.
bool HasNoRefcount(uint8_t type) {
    using enum ValueTag;
    static constexpr std::array kUncounted = {
        kNull,     kTurf,         kString,        kTurfVerbs,          kTurfContents,    kNumber,
        kTurfVars, kTurfOverlays, kTurfUnderlays, kConstantExpression, kTurfVisContents, kTurfVisLocs};
    return std::ranges::find(kUncounted, TagFromByte(type)) != kUncounted.end();
}

/// Libraries count places from 1, the world from 0.
TurfPoint ToWorldPoint(const COrvakXYZ* place) {
    const auto fromOne = [](int16_t coordinate) { return static_cast<int16_t>(coordinate - 1); };
    return {fromOne(place->x), fromOne(place->y), fromOne(place->z)};
}

COrvakXYZ FromWorldPoint(const TurfPoint& point) {
    const auto toOne = [](int coordinate) { return static_cast<int16_t>(coordinate + 1); };
    return {toOne(point.x), toOne(point.y), toOne(point.z)};
}

/// `new type(arguments)` on the world thread, in either form of the arguments.
bool NewWorldObject(const COrvakValue* type, const COrvakValue* arguments, uint32_t count, ArgumentForm form,
                    COrvakValue* result) {
    OrvakValue_Free(result);
    const RootedValue worldType(ExtValueToWorldRef(type));
    WorldArguments worldArguments(arguments, count);
    GiveResult(NewObject(worldType.Get(), worldArguments.Values(), form), result);
    return true;
}

// The world thread's half of IncRef and DecRef.

void AddReference(OrvakValue value) {
    OwnedValue held = ExtValueToWorldRef(value.Get());
    if (!held->IsNull()) AddExtRef(held.Release());
}

void DropReference(OrvakValue value) {
    const Value target{TagFromByte(OrvakValue_Type(value.Get())), OrvakValue_GetRef(value.Get())};
    if (ValueTargetExists(target)) DropExtRef(target);
}

}  // namespace
}  // namespace orvak::server

using namespace orvak;
using namespace orvak::server;

extern "C" {

void OrvakValue_IncRef(const COrvakValue* value) {
    if (!IsCountedExtType(OrvakValue_Type(value))) return;
    // A reference that cannot be queued shows only in the last error.
    if (!IsOnWorldThread()) return (void)PostToWorld([copy = OrvakValue(value)] { AddReference(copy); });
    AddReference(OrvakValue(value));
}

void OrvakValue_DecRef(const COrvakValue* value) {
    if (!IsCountedExtType(OrvakValue_Type(value))) return;
    if (!IsOnWorldThread()) return (void)PostToWorld([copy = OrvakValue(value)] { DropReference(copy); });
    DropReference(OrvakValue(value));
}

void Orvak_GetVersion(uint32_t* version, uint32_t* build) {
    if (version) *version = kOrvakVersion;
    if (build) *build = kOrvakBuild;
}

const char* Orvak_LastError(void) {
    return ExtensionError();
}

uint32_t Orvak_GetStrId(const char* text) {
    if (!text) return kNoStringId;
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_GetStrId, text);
    if (*text == '\0') return kEmptyStringId;
    return NameId(text);
}

bool Orvak_ReadVarByStrId(const COrvakValue* object, uint32_t name, COrvakValue* result) {
    const auto read = [&] {
        if (NamesNothing(name)) return FailExtensionCall(kBadVarName);
        GiveResult(ReadBuiltinVar(ExtValueToWorld(object), name), result);
        return true;
    };
    return AnswerOnWorld(Into(result), read, Orvak_ReadVarByStrId, object, name, result);
}

bool Orvak_ReadVar(const COrvakValue* object, const char* name, COrvakValue* result) {
    if (IsMissing(result)) return FailExtensionCall(kMissingArgument);
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_ReadVar, object, name, result);
    return Orvak_ReadVarByStrId(object, NameId(name), result);
}

bool Orvak_WriteVarByStrId(const COrvakValue* object, uint32_t name, const COrvakValue* value) {
    const auto write = [&] {
        if (NamesNothing(name)) return FailExtensionCall(kBadVarName);
        const RootedValue newValue(ExtValueToWorldRef(value));
        WriteBuiltinVar(ExtValueToWorld(object), name, newValue.Get());
        return true;
    };
    return ChangeOnWorld(write, Orvak_WriteVarByStrId, object, name, value);
}

bool Orvak_WriteVar(const COrvakValue* object, const char* name, const COrvakValue* value) {
    if (!name) return FailExtensionCall(kBadVarName);
    const auto write = [&] { return Orvak_WriteVarByStrId(object, NameId(name), value); };
    return ChangeOnWorld(write, Orvak_WriteVar, object, name, value);
}

bool Orvak_CreateList(COrvakValue* result) {
    if (IsMissing(result)) return FailExtensionCall(kMissingArgument);
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_CreateList, result);
    const ListId id = AllocListId();
    if (id == kNoId) return FailExtensionCall(kOutOfMemory);
    OwnedValue list = OwnedValue::Adopt(MakeRefValue(id, ValueTag::kList));
    if (!GetListRecord(id)) return FailExtensionCall(kBadList);
    GiveResult(std::move(list), result);
    return true;
}

bool Orvak_ReadList(const COrvakValue* list, COrvakValueList* result) {
    if (result && !IsUsableExtList(result)) return FailExtensionCall(kBadList);
    const auto read = [&] {
        const OwnedValue worldList = WorldList(list, /*followsPointers=*/false);
        if (worldList->IsNull()) {
            OrvakValueList_Free(result);
            return FailExtensionCall(kBadList);
        }
        const ValueArray items = ItemsOf(worldList.Get());
        if (!OrvakValueList_SetCount(result, static_cast<uint32_t>(items.size()))) {
            OrvakValueList_Free(result);
            return false;
        }
        for (size_t index = 0; index < items.size(); ++index) WorldValueToExt(items[index], &result->items[index]);
        return true;
    };
    return AnswerOnWorld(Into(result), read, Orvak_ReadList, list, result);
}

bool Orvak_WriteList(const COrvakValue* list, const COrvakValueList* items) {
    if (!IsUsableExtList(items)) return FailExtensionCall(items ? kBadList : kMissingArgument);
    if (!IsOnWorldThread()) {
        std::optional<OrvakValueListOwner> copy = CopyForQueue(items->items, items->count);
        if (!copy) return false;
        return PostToWorld(
            [list = OrvakValue(list), items = std::move(*copy)] { (void)Orvak_WriteList(list.Get(), items.Get()); });
    }
    return Guarded([&] {
        const RootedValue worldList(WorldList(list, /*followsPointers=*/false));
        if (worldList->IsNull()) return FailExtensionCall(kBadList);
        WorldArguments newItems(items->items, items->count);
        ListCut(worldList.Get());
        for (const Value item : newItems.Values()) ListAppendOne(worldList.Get(), item);
        return true;
    });
}

bool Orvak_ReadListIndex(const COrvakValue* list, const COrvakValue* index, COrvakValue* result) {
    const auto read = [&] {
        const RootedValue worldList(WorldList(list, /*followsPointers=*/true));
        if (worldList->IsNull()) return FailExtensionCall(kBadList);
        const RootedValue key(ExtValueToWorldRef(index));
        GiveResult(ReadListIndex(worldList.Get(), key.Get()), result);
        return true;
    };
    return AnswerOnWorld(Into(result), read, Orvak_ReadListIndex, list, index, result);
}

bool Orvak_WriteListIndex(const COrvakValue* list, const COrvakValue* index, const COrvakValue* value) {
    const auto write = [&] {
        const RootedValue worldList(WorldList(list, /*followsPointers=*/true));
        if (worldList->IsNull()) return FailExtensionCall(kBadList);
        const RootedValue key(ExtValueToWorldRef(index));
        const RootedValue item(ExtValueToWorldRef(value));
        WriteListIndex(worldList.Get(), key.Get(), item.Get());
        return true;
    };
    return ChangeOnWorld(write, Orvak_WriteListIndex, list, index, value);
}

bool Orvak_ReadPointer(const COrvakValue* pointer, COrvakValue* result) {
    const auto read = [&] {
        if (!IsWorldPointer(pointer)) return FailExtensionCall(kBadPointer);
        GiveResult(ReadPointer(ExtValueToWorld(pointer)), result);
        return true;
    };
    return AnswerOnWorld(Into(result), read, Orvak_ReadPointer, pointer, result);
}

bool Orvak_WritePointer(const COrvakValue* pointer, const COrvakValue* value) {
    const auto write = [&] {
        if (!IsWorldPointer(pointer)) return FailExtensionCall(kBadPointer);
        const RootedValue newValue(ExtValueToWorldRef(value));
        WritePointer(ExtValueToWorld(pointer), newValue.Get());
        return true;
    };
    return ChangeOnWorld(write, Orvak_WritePointer, pointer, value);
}

bool Orvak_CallProcByStrId(const COrvakValue* object, uint32_t name, const COrvakValue* arguments, uint32_t count,
                           COrvakValue* result) {
    if (LacksItems(arguments, count)) return FailExtensionCall(kMissingArgument);
    OrvakValue_Free(result);
    if (NamesNothing(name)) return true;
    if (!IsOnWorldThread()) {
        std::optional<OrvakValueListOwner> copy = CopyForQueue(arguments, count);
        if (!copy) return false;
        return PostToWorld([object = OrvakValue(object), name, arguments = std::move(*copy)] {
            // Registered like any other result, though no one reads it.
            OrvakValue ignored;
            (void)Orvak_CallProcByStrId(object.Get(), name, arguments.Get()->items, arguments.Count(), ignored.Get());
        });
    }
    return Guarded(
        [&] {
            const RootedValue source(ExtValueToWorldRef(object));
            WorldArguments worldArguments(arguments, count);
            CrashMessage crash;
            const Value returned = CallProcByNameNotingCrash({kNullValue, kServerQuery}, name, source.Get(),
                                                             worldArguments.Values(), crash);
            if (crash) return FailExtensionCall(*crash);
            GiveResult(OwnedValue::Adopt(returned), result);
            return true;
        },
        result);
}

bool Orvak_CallProc(const COrvakValue* object, const char* name, const COrvakValue* arguments, uint32_t count,
                    COrvakValue* result) {
    if (LacksItems(arguments, count)) return FailExtensionCall(kMissingArgument);
    if (!name) return Orvak_CallProcByStrId(object, kNoStringId, arguments, count, result);
    if (!IsOnWorldThread()) {
        OrvakValue_Free(result);
        std::optional<OrvakValueListOwner> copy = CopyForQueue(arguments, count);
        if (!copy) return false;
        return PostToWorld([object = OrvakValue(object), name = std::string(name), arguments = std::move(*copy)] {
            OrvakValue ignored;
            (void)Orvak_CallProc(object.Get(), name.c_str(), arguments.Get()->items, arguments.Count(), ignored.Get());
        });
    }
    return Orvak_CallProcByStrId(object, NameId(name), arguments, count, result);
}

bool Orvak_New(const COrvakValue* type, const COrvakValue* arguments, uint32_t count, COrvakValue* result) {
    if (LacksItems(arguments, count)) return FailExtensionCall(kMissingArgument);
    const auto make = [&] { return NewWorldObject(type, arguments, count, ArgumentForm::kPositional, result); };
    return AnswerOnWorld(Into(result), make, Orvak_New, type, arguments, count, result);
}

bool Orvak_NewArglist(const COrvakValue* type, const COrvakValue* arguments, COrvakValue* result) {
    if (LacksItems(arguments, 1)) return FailExtensionCall(kMissingArgument);
    const auto make = [&] { return NewWorldObject(type, arguments, 1, ArgumentForm::kOneList, result); };
    return AnswerOnWorld(Into(result), make, Orvak_NewArglist, type, arguments, result);
}

bool Orvak_Length(const COrvakValue* value, COrvakValue* result) {
    if (IsMissing(result)) return FailExtensionCall(kMissingArgument);
    const uint8_t type = OrvakValue_Type(value);
    if (type == ORVAK_TEXT) {
        const char* text = OrvakValue_GetStr(value);
        OrvakValue_SetNum(result, static_cast<float>(SanitizedUtf8Bytes(text ? text : "")));
        return true;
    }
    if (IsLocalType(type)) {
        OrvakValue_SetNum(result, 0.0f);
        return true;
    }
    const auto measure = [&] {
        OrvakValue_SetNum(result, static_cast<float>(ValueLength(ExtValueToWorld(value))));
        return true;
    };
    return AnswerOnWorld(Into(result), measure, Orvak_Length, value, result);
}

bool Orvak_LocateIn(const COrvakValue* type, const COrvakValue* container, COrvakValue* result) {
    const auto locate = [&] {
        const Value wanted = ExtValueToWorld(type);
        const Value place = container ? ExtValueToWorld(container) : kNullValue;
        if (container && place.IsNull() && !OrvakValue_IsNull(container)) return FailExtensionCall(kBadList);
        GiveResult(place.IsNull() ? LocateInWorld(wanted) : LocateIn(wanted, place), result);
        return true;
    };
    return AnswerOnWorld(Into(result), locate, Orvak_LocateIn, type, container, result);
}

bool Orvak_LocateXYZ(const COrvakXYZ* place, COrvakValue* result) {
    if (IsMissing(place, result)) return FailExtensionCall(kMissingArgument);
    if (place->z < 1) {
        OrvakValue_Free(result);
        return true;
    }
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_LocateXYZ, place, result);
    WorldValueToExt(GetTurfAt(ToWorldPoint(place)), result);
    return true;
}

bool Orvak_Block(const COrvakXYZ* corner, const COrvakXYZ* otherCorner, COrvakValueList* result) {
    if (IsMissing(corner, otherCorner, result)) return FailExtensionCall(kMissingArgument);
    if (!IsUsableExtList(result)) return FailExtensionCall(kBadList);
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_Block, corner, otherCorner, result);
    std::vector<Value> turfs;
    BlockTurfs(ToWorldPoint(corner), ToWorldPoint(otherCorner), turfs);
    if (!OrvakValueList_SetCount(result, static_cast<uint32_t>(turfs.size()))) return false;
    for (size_t index = 0; index < turfs.size(); ++index) WorldValueToExt(turfs[index], &result->items[index]);
    return true;
}

bool Orvak_XYZ(const COrvakValue* atom, COrvakXYZ* result) {
    if (IsMissing(result)) return FailExtensionCall(kMissingArgument);
    if (!IsAtomTag(TagFromByte(OrvakValue_Type(atom)))) return FailExtensionCall(kNotAnAtom);
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_XYZ, atom, result);
    const std::optional<TurfPoint> point = TurfValueToXYZ(GetValueTurf(ExtValueToWorld(atom)));
    *result = point ? FromWorldPoint(*point) : COrvakXYZ{0, 0, 0};
    return true;
}

bool Orvak_Refcount(const COrvakValue* value, COrvakValue* result) {
    if (IsMissing(result)) return FailExtensionCall(kMissingArgument);
    if (HasNoRefcount(OrvakValue_Type(value))) {
        OrvakValue_SetNum(result, 0.0f);
        return true;
    }
    const auto count = [&] {
        const OwnedValue held = ExtValueToWorldRef(value);
        const uint32_t references = GetRefCount(held.Get());
        OrvakValue_SetNum(result, static_cast<float>(references > 0 ? references - 1 : 0));
        return true;
    };
    return AnswerOnWorld(Into(result), count, Orvak_Refcount, value, result);
}

bool Orvak_TestRef(COrvakValue* value) {
    if (IsLocalType(OrvakValue_Type(value))) return true;
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_TestRef, value);
    if (ValueTargetExists({TagFromByte(OrvakValue_Type(value)), OrvakValue_GetRef(value)})) return true;
    OrvakValue_Free(value);
    return false;
}

bool Orvak_ToString(const COrvakValue* value, COrvakValue* result) {
    if (IsMissing(result)) return FailExtensionCall(kMissingArgument);
    switch (OrvakValue_Type(value)) {
        case ORVAK_TEXT: OrvakValue_CopyFrom(result, value); return true;
        case ORVAK_NULL: return OrvakValue_SetStr(result, "");
        case ORVAK_NUMBER: return OrvakValue_SetStr(result, NumberText(OrvakValue_GetNum(value)).c_str());
        default: break;
    }
    if (!IsOnWorldThread()) return WaitForWorld(Orvak_ToString, value, result);
    std::string text;
    const bool isFormatted = Guarded([&] {
        const OwnedValue held = ExtValueToWorldRef(value);
        text = FormatOneValue(held.Get());
        return true;
    });
    return isFormatted && OrvakValue_SetStr(result, text.c_str());
}

}  // extern "C"
