/*
 * Finds the name by which a value is shown. Atoms, images and datums go through NameOfObject,
 * which may run script code; the other kinds take a fixed name from their record or type path. The
 * inner functions pass names as owned string values, so that a freshly made string lives until the
 * caller is done with it. Pointers get a text that describes what they point to, built from the
 * names of the target and the key.
 */
#include <span>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

using enum ValueTag;

/// A wrapper may wrap itself.
constexpr int kMaxWrapperDepth = 16;

OwnedValue Hold(StringId name) {
    // The wrapper takes a reference, without which a string interned a moment ago would have
    // nothing to keep it.
    return OwnedValue(MakeStringValue(name));
}

OwnedValue NameOfValue(Value value, int depth);

OwnedValue NameOfDatum(Value datum, int depth) {
    constexpr TypeFlags kWrappers{TypeFlag::kDatabase, TypeFlag::kWrapper};
    const Datum* record = GetDatum(datum.datum);
    if (record && record->flags.Has(kWrappers)) {
        // A wrapper goes by the name of the value it wraps. The depth starts at 0, so 16 wrappers
        // are followed in a row; one that wraps itself ends with an empty value instead of endless
        // recursion.
        return depth < kMaxWrapperDepth ? NameOfValue(GetVarValueQuiet(datum, FixedName::kBinobj), depth + 1)
                                        : OwnedValue();
    }
    const Value name = GetVarValueQuiet(datum, FixedName::kName);
    // A `name` variable that holds something other than text is passed over in favour of the type
    // path.
    return name.IsString() ? OwnedValue(name) : Hold(TypePathStringId(datum));
}

OwnedValue NameOfObject(Value value, int depth) {
    // The text operator may run script code that drops the last other reference, so the object is
    // held until its name is known.
    const RootedValue object(value);
    // An answer that isn't text is ignored, and the ordinary name is used.
    if (OwnedValue text = CallTextOperator(value); text->IsString()) return text;
    if (object->Is(kDatum)) return NameOfDatum(value, depth);
    const Appearance* appearance = GetValueAppearance(object.Get());
    return appearance ? Hold(appearance->name) : OwnedValue();
}

StringId NameOfInternalObject(uint32_t id) {
    const InternalObject* object = GetInternalObj(id);
    return object && object->data ? object->data->TextId() : kNoId;
}

StringId NameOfFilterReference(Value value) {
    const RefRecord* record = GetRefRecord(value.datum);
    if (!record) return kNoId;
    // Copied because naming the owner below may run script code, after which the record might have
    // moved or gone.
    const RefRecord reference = *record;
    if (reference.owner.Is(kInternalObject)) return NameOfInternalObject(reference.owner.datum);
    if (reference.owner.Is(kRefRecord)) {
        const FilterBase* filter = RefRecordFilter(value);
        return filter ? FilterObject(*filter).TextId() : kNoId;
    }

    std::string name = ValueNameText(reference.owner) + ".filters";
    if (reference.filterKind != 0) {
        const std::optional<size_t> index = FindFilterIndex(reference);
        // Positions are shown counting from 1, so index 2 becomes "[3]". "[0]" means that the
        // filter is no longer in the list.
        StrAppendFormat(name, "[%zu]", index ? *index + 1 : 0);
    }
    return InternString(name);
}

/// For the kinds that run no script code to be named.
StringId FixedNameOf(Value value) {
    switch (value.tag) {
        case kString:
        // For both of these the datum is itself the id of the text.
        case kFile: return value.datum;
        case kClient: return world.clients.Find(value.datum) ? world.clients.Find(value.datum)->key : kNoId;
        case kSavefile: return world.savefiles.Find(value.datum) ? world.savefiles.Find(value.datum)->Name() : kNoId;
        case kResource: {
            const CacheEntry* entry = world.resources->GetEntry(value.datum);
            return entry ? InternString(entry->name) : kNoId;
        }
        case kPointer: return InternString(PointerText(value.datum));
        case kInternalObject: return NameOfInternalObject(value.datum);
        case kRefRecord: return NameOfFilterReference(value);
        default: return TypePathStringId(value);
    }
}

OwnedValue NameOfValue(Value value, int depth) {
    const bool isObject = IsAtomTag(value.tag) || value.Is(kImage) || value.Is(kDatum);
    return isObject ? NameOfObject(value, depth) : Hold(FixedNameOf(value));
}

std::optional<StringId> ArgumentName(const Proc& proc, size_t index) {
    const std::span<const uint32_t> words = IdArrayItems(proc.arguments);
    // The number of arguments depends on the world version as well as on the array, so the index
    // is checked against the decoded count and not the array's length.
    if (index >= CountProcArguments(words, WorldVersion())) return std::nullopt;
    return DecodeProcArgument(words, index, WorldVersion()).name;
}

/// Nothing when the call has ended or has no such slot.
std::optional<std::string_view> CallSlotName(const PointerRecord& pointer, ProcId procId) {
    const Proc* proc = GetProcRecord(procId);
    const uint32_t index = pointer.key.datum;
    switch (pointer.kind) {
        // These three have fixed names and need no proc, so they come out even when `proc` is
        // null.
        case PointerKind::kSrc: return "src";
        case PointerKind::kUsr: return "usr";
        case PointerKind::kReturnValue: return "<return>";
        case PointerKind::kLocal:
            // The locals array holds one name id for each local variable, so its size is the limit
            // for the index.
            if (!proc || index >= IdArrayItems(proc->locals).size()) return std::nullopt;
            return StringText(IdArrayItems(proc->locals)[index]);
        case PointerKind::kArgument:
            if (const auto name = proc ? ArgumentName(*proc, index) : std::nullopt) return StringText(*name);
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::string CallSlotText(const PointerRecord& pointer) {
    const std::optional<ProcInstance> call = DescribeProcInstance(pointer.target.datum);
    const std::optional<std::string_view> name = CallSlotName(pointer, call ? call->proc : kNoId);
    if (!name) return {};
    // A slot of the running call is written as "&count"; the same slot in call 12, when that isn't
    // the current one, as "&<proc[12]>.count".
    const std::string prefix = call && call->isCurrent ? "&" : StrFormat("&<proc[%u]>.", pointer.target.datum);
    return prefix + std::string(*name);
}

}  // namespace

OwnedValue NameOfValue(Value value) {
    return NameOfValue(value, 0);
}

StringId ValueToStringId(Value value) {
    if (value.IsString()) return value.datum;
    // A plain release would delete a name that was made just now.
    const StringId name = IdIfType(NameOfValue(value).Release(), kString);
    // The reference is given back by lowering the count directly, which may leave the string alive
    // at zero. The caller gets an id without a reference and must count it if it is to be kept.
    if (StringRecord* record = world.strings.Find(name)) --record->refCount;
    return name;
}

std::string ValueNameText(Value value) {
    // The text is copied out, because the owned name is released at the end of this statement.
    return std::string(StringText(IdIfType(NameOfValue(value).Get(), kString)));
}

std::string PointerText(uint32_t id) {
    const PointerRecord* record = GetPointerRecord(id);
    if (!record) return {};
    // The key is held because writing the target's text may run script code that changes the
    // pointer.
    const RootedValue key(record->key);
    const Value target = record->target;
    switch (record->kind) {
        case PointerKind::kObjectVar: return "&" + ShortValueText(target) + "." + GetStringEntry(key->datum).text;
        case PointerKind::kListItem: {
            const std::string list = ShortValueText(target);
            return "&" + list + "[" + ShortValueText(key.Get()) + "]";
        }
        case PointerKind::kGlobal:
            // For a global the target's datum is an index into the variable names; one out of
            // range is looked up as the null id.
            return "&" +
                   std::string(StringText(target.datum < world.varNames.size() ? world.varNames[target.datum] : kNoId));
        default: return CallSlotText(*record);
    }
}

Gender GetValueGender(Value value) {
    if (value.Is(kClient)) {
        const ClientRecord* client = world.clients.Find(value.datum);
        return client ? client->gender : Gender::kNeuter;
    }
    // Images and datums are not atoms, so they count as neuter along with numbers and text.
    const Appearance* appearance = IsAtomTag(value.tag) ? GetValueAppearance(value) : nullptr;
    return appearance ? GetGender(appearance->flags) : Gender::kNeuter;
}

}  // namespace orvak::server
