/*
 * Makes the value that `new` asks for, from a type or a text naming one. `NewObject` picks a maker
 * by the type's tag; datums, atoms and savefiles are created first and then passed through
 * `WithNewCalled`, while lists, files, verbs and images come back without that step. The arguments
 * arrive either one by one or as a single list, which changes how the location and the sizes are
 * read. A refusal reports a runtime error and yields null.
 */
#include "server/interpreter/object_creation.h"

#include <utility>

#include "server/builtins/icons/image_creation.h"
#include "server/model/atoms/atom_lists.h"
#include "server/model/map/areas.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/procs/call_stack.h"
#include "server/procs/proc_calls.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

/// Each dimension costs a level of native recursion.
constexpr size_t kMostListDimensions = 64;

// In the one-list form the first item decides how the list is read. `list(T, 5)` gives T when T is
// no text. A list whose first item is a text with a value attached counts as named arguments, so
// `list(name = "x", loc = T)` gives the value under `loc`. An empty list gives null.
Value LocationOf(std::span<const Value> args, ArgumentForm form) {
    if (args.empty()) return kNullValue;
    if (form == ArgumentForm::kPositional) return args[0];
    const ListRecord* list = GetList(args[0]);
    if (!list) {
        const ValueArray items = IsListTag(args[0].tag) ? ItemsOf(args[0]) : ValueArray();
        return items.empty() ? kNullValue : items[0];
    }
    if (list->length == 0) return kNullValue;
    const bool isName = list->items[0].IsString() && list->associations.Find(list->items[0]);
    return isName ? GetListAssociation(*list, MakeStringValue(FixedName::kLoc)) : list->items[0];
}

OwnedValue Refuse(std::string_view message) {
    RuntimeError(message);
    return {};
}

OwnedValue RefuseType(Value type) {
    const std::string_view path = StringText(TypePathStringId(type));
    if (path.starts_with('/')) {
        return Refuse(StrCat("new() called with an object of type ", path, " instead of the type path itself"));
    }
    return Refuse(StrCat("Cannot create objects of type ", path.empty() ? "null" : path, "."));
}

OwnedValue NewVerb(ProcId proc, Value loc, std::span<const Value> args) {
    // Relies on the order of the tags: whatever comes after `kClient` is refused as a location.
    if (loc.tag > ValueTag::kClient) return Refuse("Invalid location in new/verb(location).");
    // The second and third arguments are optional; one that is missing or no text becomes `kNoId`.
    const auto textAt = [&](size_t index) {
        return index < args.size() ? IdIfType(args[index], ValueTag::kString) : kNoId;
    };
    return OwnedValue(MakeRefValue(CloneVerb(proc, loc, textAt(1), textAt(2)), ValueTag::kProc));
}

OwnedValue NewFileName(Value name) {
    if (name.IsString()) return OwnedValue(Value{ValueTag::kFile, name.datum});
    const bool isFile = name.Is(ValueTag::kFile) || name.Is(ValueTag::kResource) || name.Is(ValueTag::kSavefile);
    return isFile ? OwnedValue(name) : Refuse("invalid filename");
}

OwnedValue NewListFrom(std::span<const Value> args, ArgumentForm form) {
    if (form == ArgumentForm::kPositional || args.empty()) return NewListOfSize(args);
    // The items of the one list are the sizes, so `list(2, 3)` means the same as 2 and 3 passed
    // separately.
    return NewListOfSize(ItemsOf(args[0]));
}

/// A plain datum's built-in `New` does nothing, but refuse named arguments.
bool NeedsNewCall(Value object, ArgumentForm form) {
    if (form == ArgumentForm::kOneList) return !object.IsNull();
    const Datum* datum = GetDatum(IdIfType(object, ValueTag::kDatum));
    Type* type = datum ? GetTypeRecord(datum->type) : nullptr;
    // A type record is looked up only for plain datums; other objects get the call unless creation
    // gave null.
    return type ? GetTypeProcGroups(*type).hasNew : !object.IsNull();
}

/// While the globals get their first values, the areas and turfs made wait for the `New` that every area and turf of
/// the map gets after them. Every other object is made whole at once, as it would be later.
bool GetsNewAfterGlobals(Value made) {
    return world.globalInitRunning && (made.Is(ValueTag::kArea) || made.Is(ValueTag::kTurf));
}

OwnedValue WithNewCalled(OwnedValue made, std::span<Value> args, ArgumentForm form) {
    if (GetsNewAfterGlobals(made.Get()) || !NeedsNewCall(made.Get(), form)) return made;
    // `New` can delete the object while it runs, so it is held in a root and read back from there
    // afterwards, when it may be null.
    RootedValue object(std::move(made));
    CallFlags flags{CallFlag::kProcs, CallFlag::kNoResult};
    flags.Set(CallFlag::kNamedArguments, form == ArgumentForm::kOneList);
    // A mob is its own `usr` in its `New`.
    const Value usr = object->Is(ValueTag::kMob) ? object.Get() : RunningUsr();
    CallByNameWithCallback({usr, flags}, FixedName::kNew, object.Get(), args);
    return object.Take();
}

OwnedValue NewAreaAt(TypeId type, Value loc, std::span<Value> args, ArgumentForm form) {
    const FoundArea found = ValueIsTrue(loc) ? FindOrCreateAreaOfType(RunningUsr(), type, loc)
                                             : FoundArea{CreateAreaRecord(RunningUsr(), type), true};
    OwnedValue area(MakeRefValue(found.id, ValueTag::kArea));
    // `New` is called only for an area made just now, not for one that was found.
    return found.isNew ? WithNewCalled(std::move(area), args, form) : area;
}

}  // namespace

OwnedValue NewObject(Value type, std::span<Value> args, ArgumentForm form) {
    if (type.IsString()) type = TypePathToValue(type.datum);
    const Value usr = RunningUsr();
    // Handled before `LocationOf`, as a plain datum is made without a location.
    if (type.Is(ValueTag::kDatumType)) return WithNewCalled(NewDatum(usr, type.datum), args, form);

    const Value loc = LocationOf(args, form);
    switch (type.tag) {
        case ValueTag::kMobType:
        case ValueTag::kObjType:
        case ValueTag::kTurfType: return WithNewCalled(CreateInstanceNoNew(usr, type, loc), args, form);
        case ValueTag::kAreaType: return NewAreaAt(type.datum, loc, args, form);
        case ValueTag::kResourceRef: return WithNewCalled(CreateFromResourceRef(usr, type.datum, loc), args, form);
        case ValueTag::kSavefileType: return WithNewCalled(NewSavefile(), args, form);
        case ValueTag::kProc: return NewVerb(type.datum, loc, args);
        case ValueTag::kFile: return NewFileName(loc);
        case ValueTag::kListType: return NewListFrom(args, form);
        case ValueTag::kImageType:
            if (form == ArgumentForm::kOneList && !args.empty()) return NewMutableAppearanceNamed(type.datum, args[0]);
            return NewImageOrAppearance(type.datum, args);
        default: return RefuseType(type);
    }
}

// Sizes 2 and 3 give a list of two lists with three nulls each: the first size is used here, and
// each item takes the list made from the rest. No sizes give an empty list.
OwnedValue NewListOfSize(std::span<const Value> sizes) {
    if (sizes.size() > kMostListDimensions) return Refuse("Out of memory!");
    const uint32_t length = sizes.empty() ? 0 : FloatToU32Clamped(ValueToFloat(sizes[0]));
    OwnedValue list = OwnedValue::Adopt(MakeRefValue(AllocListId(length), ValueTag::kList));
    if (const ListRecord* record = GetList(list.Get()); record && sizes.size() > 1) {
        // `Release` hands the new list's reference to the outer list; the slots held only nulls,
        // so nothing has to be let go.
        for (Value& item : record->Items()) item = NewListOfSize(sizes.subspan(1)).Release();
    }
    return list;
}

}  // namespace orvak::server
