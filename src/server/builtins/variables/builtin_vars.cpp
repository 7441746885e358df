/*
 * Reads and writes the engine's own vars, picking the code for each by the kind of object and the
 * name. ReadBuiltinVar and WriteBuiltinVar sort the object into a receiver, check that its record
 * exists, let a mutable appearance answer first, and then search kVarTable. What the table does
 * not settle goes to the declared vars or ends in an error or in silence, depending on the kind
 * and the world's version. Pointers, type paths and filters take a side path, which comes back to
 * the same two functions once a pointer has been followed. The table is filled during static
 * initialisation and is constant afterwards.
 */
#include "server/builtins/builtin_vars.h"

#include "server/builtins/lists/list_assignment.h"
#include "server/builtins/pointers.h"
#include "server/builtins/variables/global_vars.h"
#include "server/builtins/variables/var_table.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/value_text.h"
#include "server/model/world/turfs.h"
#include "server/procs/call_stack.h"
#include "server/procs/runtime_errors.h"
#include "server/procs/upward_calls.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

/// From this version on, the world and lists object to a name that they do not know.
constexpr uint32_t kUndefinedVarErrorSince = 515;
/// No pointer is followed further, so that one which leads to itself ends in an error.

constexpr Receivers kWithDeclaredVars = kAtoms | Receiver::kImage | Receiver::kDatum | Receiver::kClient;

// Each entry of families.def becomes one Add call, so a new family needs an entry there and a
// function whose name is the entry's followed by Vars.
const ReceiverTable<BuiltinVar> kVarTable = [] {
    ReceiverTable<BuiltinVar> table;
#define ORVAK_VAR_FAMILY(Name) table.Add(Name##Vars());
#include "server/builtins/variables/families.def"
#undef ORVAK_VAR_FAMILY
    return table;
}();

std::string_view KindWord(Receiver receiver) {
    switch (receiver) {
        case Receiver::kTurf: return "turf";
        case Receiver::kObj: return "obj";
        case Receiver::kMob: return "mob";
        case Receiver::kArea: return "area";
        case Receiver::kImage:
        case Receiver::kAppearance: return "image";
        case Receiver::kClient: return "client";
        case Receiver::kWorld: return "world";
        case Receiver::kList: return "list";
        case Receiver::kSavefile: return "savefile";
        case Receiver::kProc: return "proc";
        default: return "datum";
    }
}

// Turfs, savefiles and procs have lookups of their own, and the other kinds with declared vars go
// through GetObject. Kinds outside both groups, such as the world and lists, pass unchecked.
bool HasRecord(Value object, Receiver receiver) {
    switch (receiver) {
        case Receiver::kTurf: return GetTurfCell(object.datum) != nullptr;
        case Receiver::kSavefile: return world.savefiles.Find(object.datum) != nullptr;
        case Receiver::kProc: return GetProcRecord(object.datum) != nullptr;
        default: return !kWithDeclaredVars.Has(receiver) || GetObject(object) != nullptr;
    }
}

// The readers and writers in the table may use the record without a null check because this runs
// before them. A false result has already been reported.
bool CheckRecord(Value object, Receiver receiver) {
    if (HasRecord(object, receiver)) return true;
    RuntimeError(StrCat("ORVAK Error: bad ", KindWord(receiver)));
    return false;
}

// Older worlds get no message, so there a misspelt name on the world passes in silence.
void ReportUndefined(Receiver receiver, StringId name) {
    if (WorldVersion() < kUndefinedVarErrorSince) return;
    RuntimeError(StrCat("undefined variable ", KindWord(receiver), "/var/", StringText(name)));
}

/// The filter, or the list of them, that a value names.
std::optional<RefRecord> FilterHolder(Value object) {
    // A filter object counts as its own owner, with the kind and tag left at their defaults, so
    // callers treat it just like a reference into a list of filters.
    if (GetInternalData<FilterObject>(object, InternalKind::kFilter)) return RefRecord{.owner = object};
    if (!object.Is(ValueTag::kRefRecord)) return std::nullopt;
    if (const RefRecord* reference = GetRefRecord(object.datum)) return *reference;
    RuntimeError("bad filter");
    return std::nullopt;
}

OwnedValue ReadOtherVar(Value object, StringId name) {
    // The target may be of any kind, so it goes back through the full lookup.
    if (object.Is(ValueTag::kPointer)) return ReadBuiltinVar(FollowPointers(object).Get(), name);
    if (object.Is(ValueTag::kWorld)) return OwnedValue(ReadGlobalVarByName(name));
    // A type path reads the initial value of the var. There is no such branch for writing, where a
    // path ends in the error.
    if (IsTypePathTag(object.tag) && !object.Is(ValueTag::kSavefileType) && !object.Is(ValueTag::kListType)) {
        return GetInitialVarValue(object, name);
    }
    if (const auto filter = FilterHolder(object)) {
        return ReadFilterListVar(filter->owner, static_cast<FilterKind>(filter->filterKind), filter->filterTag, name);
    }
    RuntimeError(StrCat("Cannot read ", ShortValueText(object), ".", StringText(name)));
    return {};
}

void WriteOtherVar(Value object, StringId name, Value value) {
    if (object.Is(ValueTag::kPointer)) return WriteBuiltinVar(FollowPointers(object).Get(), name, value);
    if (object.Is(ValueTag::kWorld)) return WriteGlobalVarByName(name, value);
    if (object.Is(ValueTag::kAppearance)) {
        return RuntimeError(
            StrCat("Static appearances are not modifiable. (Attempted to assign appearance.", StringText(name), ".)"));
    }
    const auto filter = FilterHolder(object);
    // SetFilterVar tells whether it took the write. If it did not, the general error below is
    // raised.
    if (filter &&
        SetFilterVar(filter->owner, static_cast<FilterKind>(filter->filterKind), filter->filterTag, name, value))
        return;
    // A value without display text is called null, so that the message still names something.
    const std::string text = ValueDisplayText(object);
    RuntimeError(StrCat("Cannot modify ", text.empty() ? "null" : text, ".", StringText(name), "."));
}

}  // namespace

OwnedValue ReadBuiltinVar(Value object, StringId name) {
    const Receiver receiver = ReceiverOf(object);
    if (receiver == Receiver::kOther) return ReadOtherVar(object, name);
    if (!CheckRecord(object, receiver)) return {};
    // The vars of a mutable appearance come before the table's rows for images. A name it does not
    // know goes on to the table.
    if (MutableAppearance* building = receiver == Receiver::kImage ? GetMutableAppearance(object) : nullptr) {
        if (auto value = GetMutableAppearanceVar(*building, name)) return std::move(*value);
    }

    // A row may lack a reader, as the one for an image's particles does, and then the lookup goes
    // on below.
    if (const BuiltinVar* var = kVarTable.Find(receiver, name); var && var->read) return var->read(object, name);
    if (kWithDeclaredVars.Has(receiver) || receiver == Receiver::kAppearance)
        return OwnedValue(GetVarValue(object, name));
    // Only the world and lists object to an unknown name. Savefiles and procs give an empty value
    // without a word.
    if (receiver == Receiver::kWorld || receiver == Receiver::kList) ReportUndefined(receiver, name);
    return {};
}

void WriteBuiltinVar(Value object, StringId name, Value value) {
    const Receiver receiver = ReceiverOf(object);
    // Appearances and procs can be read through the table, but their writes are turned away here,
    // before any row or record is looked at.
    if (Receivers{Receiver::kOther, Receiver::kAppearance, Receiver::kProc}.Has(receiver))
        return WriteOtherVar(object, name, value);
    if (!CheckRecord(object, receiver)) return;
    if (MutableAppearance* building = receiver == Receiver::kImage ? GetMutableAppearance(object) : nullptr) {
        if (BuildAppearanceFromVars(*building, name, value)) return;
    }

    if (const BuiltinVar* var = kVarTable.Find(receiver, name); var && var->write)
        return var->write(object, name, value);
    if (kWithDeclaredVars.Has(receiver)) {
        SetObjVar(object, name, value);
    } else if (receiver == Receiver::kList && WorldVersion() < kUndefinedVarErrorSince) {
        // ReportUndefined is silent below version 515, so an older world's list refuses the write
        // with this message instead.
        RefuseWrite(object, name, value);
    } else if (receiver != Receiver::kSavefile) {
        // A savefile drops the write without an error.
        ReportUndefined(receiver, name);
    }
}

// Has the signature of a table writer, so that a row can name it. Its words differ from
// KindWord's: a turf's verbs give "Cannot write to atom.verbs."
void RefuseWrite(Value object, StringId name, Value) {
    const Receiver receiver = ReceiverOf(object);
    std::string_view word = KindWord(receiver);
    if (receiver == Receiver::kSavefile) word = "file";
    if ((kAtoms | Receiver::kImage).Has(receiver)) word = "atom";
    RuntimeError(StrCat("Cannot write to ", word, ".", StringText(name), "."));
}

OwnedValue RefuseRead(Value object, StringId name) {
    RuntimeError(StrCat("Cannot read from ", KindWord(ReceiverOf(object)), ".", StringText(name), "."));
    return {};
}

// Fetches the list through the same var and then assigns into it, so the row that names this
// writer also needs a reader.
void WriteSpecialList(Value object, StringId name, Value value) {
    const RootedValue list(ReadBuiltinVar(object, name));
    AssignSpecialList(list.Get(), value);
}

// Leaves by throwing, so writers that may delete a mob call it as their last step, once their own
// changes are complete.
void StopProcIfUsrIsGone() {
    if (RunningUsr().Is(ValueTag::kDeleted)) ThrowProcStop();
}

}  // namespace orvak::server
