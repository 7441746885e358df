// The built-in `Write` and `Read` of objects: an entry for each var that is kept and has changed.

#include <unordered_map>
#include <vector>

#include "server/builtins/builtin_vars.h"
#include "server/builtins/method_table.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/types.h"
#include "server/storage/savefiles/saved_value_form.h"
#include "server/storage/savefiles/saved_values.h"
#include "server/storage/savefiles/savefile_entries.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

struct SavedVarNames : WorldExtension {
    const std::vector<StringId>& Of(Value object) {
        const auto [entry, isNew] = byType.try_emplace(MakeRawValue(GetValueTypeId(object), object.tag));
        if (isNew) {
            entry->second = CollectVarNames(object);
            std::erase_if(entry->second, [object](StringId name) { return !IsPlainTypeVar(object, name); });
        }
        return entry->second;
    }

    std::unordered_map<Value, std::vector<StringId>, ValueHash> byType;
};

/// In one operation, and for as long as both the object and the savefile are there.
template <void (*kTransfer)(Savefile&, const RootedValue& object, StringId name)>
OwnedValue ForEachSavedVar(MethodCall& call) {
    const SavefileRef savefile = GetSavefile(IdIfType(call[0], ValueTag::kSavefile));
    if (!savefile) {
        RuntimeError("bad file");
        return {};
    }
    const RootedValue object(call.Src());
    const OperationScope scope(*savefile);
    for (const StringId name : world.extensions.Get<SavedVarNames>().Of(object.Get())) {
        if (object->IsNull() || savefile->AsValue().IsNull()) break;
        kTransfer(*savefile, object, name);
    }
    return {};
}

void SaveVar(Savefile& savefile, const RootedValue& object, StringId name) {
    const RootedValue value(ReadBuiltinVar(object.Get(), name));
    const OwnedValue initial = GetInitialVarValue(object.Get(), name);
    if (SavedValueForm(value.Get(), initial.Get()) == initial.Get()) {
        const SavefileNode* directory = savefile.Directory();
        if (directory && !directory->isTakingObject) RemoveSavefileEntry(savefile.AsValue().datum, name);
    } else if (!WriteSavefileValueAt(savefile, name, value.Get())) {
        RuntimeError(StrCat("Failed to write variable ", ShortValueText(object.Get()), ".", StringText(name),
                            " to savefile ", StringText(savefile.Name()), " The value being written was ",
                            ShortValueText(value.Get()), "."));
    }
}

/// An icon or a sound takes a text in place of its file for a name on disk, which a player's savefile must not choose.
bool NamesFileOnDisk(Value object, StringId name, Value value) {
    const Datum* datum = GetDatum(IdIfType(object, ValueTag::kDatum));
    return datum && datum->flags.Has(TypeFlag::kRscFile) && value.IsString() &&
           (name == FixedName::kIcon || name == FixedName::kFile);
}

/// An entry that has only been looked at is in memory, but holds nothing for the var.
void RestoreVar(Savefile& savefile, const RootedValue& object, StringId name) {
    const SavefileNode* directory = savefile.Directory();
    const SavefileNode* entry = directory ? directory->FindChild(name) : nullptr;
    if (!entry || entry->place.block == kNoBlock) return;
    const RootedValue value(ReadSavefileValueAt(savefile, name));
    if (object->IsNull() || NamesFileOnDisk(object.Get(), name, value.Get())) return;
    WriteBuiltinVar(object.Get(), name, value.Get());
}

constexpr Receivers kObjects = kAtoms | Receiver::kImage | Receiver::kDatum;

constexpr BuiltinMethod kMethods[] = {
    {FixedName::kWrite, kObjects, ForEachSavedVar<SaveVar>},
    {FixedName::kRead, kObjects, ForEachSavedVar<RestoreVar>},
};

}  // namespace

MethodRows SavedObjectMethods() {
    return kMethods;
}

}  // namespace orvak::server
