// The vars that every kind of object has, and the few of lists and procs.

#include "server/builtins/lists/list_access.h"
#include "server/builtins/lists/list_operations.h"
#include "server/builtins/lists/special_lists.h"
#include "server/builtins/variables/value_types.h"
#include "server/builtins/variables/var_table.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using enum Receiver;

constexpr Receivers kVisibles = kAtoms | kImage;

OwnedValue ReadType(Value object, StringId) {
    return OwnedValue(GetValueTypeValue(object));
}

// Goes from the object to its type path and from there to the type record, whose parent is made
// into a path again. The first step matters for a mob, whose path carries the id of a mob type and
// not of a type record. Without a type record the result is null.
OwnedValue ReadParentType(Value object, StringId) {
    const Type* type = GetTypeRecord(GetValueTypeId(GetValueTypeValue(object)));
    return OwnedValue(type ? MakeTypePathValue(type->parent) : kNullValue);
}

OwnedValue ReadNull(Value, StringId) {
    return {};
}

OwnedValue ReadTag(Value object, StringId) {
    return OwnedValue(GetObjectTag(object));
}

void WriteTag(Value object, StringId, Value tag) {
    SetObjectTag(object, tag);
}

// The message is fixed and names neither the var nor the object.
OwnedValue RefuseReadingDatum(Value, StringId) {
    RuntimeError("reading from non-readable variable");
    return {};
}

// Says "datum" whatever the kind of the object, where RefuseWrite uses the word for the kind. The
// two are not interchangeable in the table, because scripts see the text.
void RefuseAsDatum(Value, StringId name, Value) {
    RuntimeError(StrCat("Cannot write to datum.", StringText(name), "."));
}

OwnedValue ReadLength(Value list, StringId) {
    return NumberResult(GetValueListLength(list));
}

// A plain list that grows or keeps its length is resized directly. Shrinking it, and any change to
// a list without a plain record, goes through ListCut.
void SetListLength(Value list, StringId, Value number) {
    const uint32_t length = FloatToU32Clamped(ValueToFloat(number));
    ListRecord* plain = GetList(list);
    if (plain && plain->length <= length) {
        // Growing can fail, and the script hears of it as a runtime error.
        if (!SetValueListLength(*plain, length)) RuntimeError("Out of memory!");
    } else {
        // Positions count from 1, so a list of 5 set to length 3 is cut from position 4 on. The
        // limit is applied before adding 1, because a length clamped to 4294967295 would otherwise
        // wrap to 0.
        ListCut(list, std::min(length, kMaxListLength) + 1);
    }
}

// One function for the text fields of a proc: the template argument picks the field, and the
// record is used without a check because rows are given objects that exist.
template <StringId ProcRecord::*kField>
OwnedValue ReadProcText(Value proc, StringId) {
    return StringResult(GetProcRecord(proc.datum)->*kField);
}

OwnedValue ReadProcInvisibility(Value proc, StringId) {
    return NumberResult(GetProcRecord(proc.datum)->invisibility);
}

// A special list value keeps only the id of its owner, so the tag must tell the kind. That is why
// vars has a row per kind with its own tag, and why a wrong tag would list the vars of another
// object with the same number. A plain list has no such tag and reads as its reference text.
constexpr BuiltinVar kVars[] = {
    {FixedName::kType, kVisibles | kAppearance | kList | kSavefile, ReadType, RefuseWrite},
    {FixedName::kType, kDatum, ReadType, nullptr},
    {FixedName::kParentType, kVisibles | kAppearance | kDatum, ReadParentType, RefuseAsDatum},
    {FixedName::kParentType, {kList, kSavefile}, ReadNull, RefuseWrite},
    {FixedName::kTag, kVisibles | kDatum | kList | kSavefile | kAppearance, ReadTag, WriteTag},
    {FixedName::kPublic, kVisibles | kAppearance, RefuseRead, RefuseAsDatum},
    {FixedName::kPublic, kDatum, RefuseReadingDatum, RefuseAsDatum},

    {FixedName::kVars, kTurf, ReadSpecialList<ValueTag::kTurfVars>, RefuseAsDatum},
    {FixedName::kVars, kObj, ReadSpecialList<ValueTag::kObjVars>, RefuseAsDatum},
    {FixedName::kVars, kMob, ReadSpecialList<ValueTag::kMobVars>, RefuseAsDatum},
    {FixedName::kVars, kArea, ReadSpecialList<ValueTag::kAreaVars>, RefuseAsDatum},
    {FixedName::kVars, kImage, ReadSpecialList<ValueTag::kImageVars>, RefuseAsDatum},
    {FixedName::kVars, kDatum, ReadSpecialList<ValueTag::kDatumVars>, RefuseAsDatum},
    {FixedName::kVars, kSavefile, ReadSpecialList<ValueTag::kSavefileVars>, RefuseWrite},
    {FixedName::kVars, kList, [](Value list, StringId) { return OwnedValue(ListRefText(list)); }, RefuseWrite},

    {FixedName::kLen, kList, ReadLength, SetListLength},

    {FixedName::kName, kProc, ReadProcText<&ProcRecord::name>, nullptr},
    {FixedName::kDesc, kProc, ReadProcText<&ProcRecord::desc>, nullptr},
    {FixedName::kCategory, kProc, ReadProcText<&ProcRecord::category>, nullptr},
    {FixedName::kInvisibility, kProc, ReadProcInvisibility, nullptr},
};

}  // namespace

VarRows ObjectVars() {
    return kVars;
}

}  // namespace orvak::server
