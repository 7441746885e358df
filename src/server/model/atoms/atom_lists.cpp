/*
 * Turns the lists and single values that scripts give into ids, and puts these among the verbs,
 * overlays or underlays of an atom's appearance. The work runs in two stages through
 * `ChangeAtomList`: a reader makes an id or id array of the source, then a setter derives the new
 * appearance from the atom's present one. Keeping the stages apart matters, because reading can
 * run script code that changes or deletes the atom.
 */
#include "server/model/atoms/atom_lists.h"

#include <algorithm>
#include <vector>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/tables/id_array_edits.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"

namespace orvak::server {
namespace {

// Text is looked up as a path first. Whatever is no proc in the end gives `kNoId`.
ProcId ProcNamedBy(Value value) {
    return IdIfType(value.IsString() ? TypePathToValue(value.datum) : value, ValueTag::kProc);
}

/// An overlay that merely happens to face some way loses the mark of a direction of its own.
AppearanceId WithoutSetDir(AppearanceId id) {
    const Appearance* appearance = GetAppearance(id);
    // An appearance that asks to keep its direction is left as it is, and so is a missing one.
    if (!appearance || appearance->flags.Has(AppearanceFlag::kKeepsDirAsOverlay)) return id;
    return EditAppearance(id, [](Appearance& copy) { copy.flags.Clear(AppearanceFlag::kDirWasSet); });
}

/// `read` may run script code, so it goes before the atom's own appearance is looked at.
template <typename Read, typename Set>
bool ChangeAtomList(Value atom, Value source, Read read, Set set) {
    // The root is what shows a deletion: if `read` deletes the atom, `held` reads as null and
    // nothing is written.
    const RootedValue held(atom);
    const uint32_t id = read(source);
    return !held->IsNull() && ChangeAtomAppearance(held.Get(), [&](AppearanceId old) { return set(old, id); });
}

AppearanceId RemoveAppearanceVerb(AppearanceId id, ProcId proc) {
    const Appearance* appearance = GetAppearance(id);
    if (!appearance) return id;
    const std::span<const uint32_t> verbs = IdArrayItems(appearance->verbs);
    const auto found = std::ranges::find(verbs, proc);
    // A verb that is not there gives back the same id, and so the same appearance.
    if (found == verbs.end()) return id;
    return SetAppearanceVerbs(id, IdArrayRemove(appearance->verbs, static_cast<size_t>(found - verbs.begin()), 1));
}

}  // namespace

IdArrayId VerbIdArrayFromList(Value list) {
    std::vector<ProcId> procs;
    for (const Value item : ItemsOf(list)) {
        const ProcId proc = ProcNamedBy(item);
        // Order is kept and the first mention counts: a, b, a becomes a, b. Items that name no
        // proc are left out.
        if (proc != kNoId && std::ranges::count(procs, proc) == 0) procs.push_back(proc);
    }
    return IdArrayFromIds(procs);
}

IdArrayId OverlayIdArrayFromList(Value list) {
    ValueArray items = ItemsOf(list);
    // The items stay rooted through the loop, since making an overlay of one can run script code
    // that drops the others. Unlike verbs, overlays may repeat.
    const RootedSpan root(items);
    std::vector<AppearanceId> overlays;
    for (const Value& item : items) {
        const AppearanceId overlay = WithoutSetDir(GetOverlayAppearanceId(item));
        if (overlay != kNoId) overlays.push_back(overlay);
    }
    return IdArrayFromIds(overlays);
}

// Takes a proc value only, not its path as text, which `RemoveAtomVerb` does accept. The result of
// the change is dropped, so a verb that changes nothing still gives true.
bool AddVerbToAtom(Value atom, Value verb) {
    if (!verb.Is(ValueTag::kProc)) return false;
    ChangeAtomList(atom, verb, ProcNamedBy, AddAppearanceVerb);
    return true;
}

bool RemoveAtomVerb(Value atom, Value verb) {
    return ChangeAtomList(atom, verb, ProcNamedBy, RemoveAppearanceVerb);
}

bool SetAtomVerbs(Value atom, Value list) {
    ChangeAtomList(atom, list, VerbIdArrayFromList, SetAppearanceVerbs);
    return true;
}

ProcId CloneVerb(ProcId proc, Value atom, StringId name, StringId desc) {
    const ProcRecord* original = GetProcRecord(proc);
    if (!original) return kNoId;
    // The changes go into a copy, so the original proc keeps its name and description.
    ProcRecord copy = *original;
    if (name != kNoId) copy.name = name;
    if (desc != kNoId) copy.desc = desc;

    const ProcId clone = FindOrAddProcRecord(copy);
    // A null atom gets no verb, but the clone is still made and returned.
    if (ValueIsTrue(atom)) AddVerbToAtom(atom, MakeRefValue(clone, ValueTag::kProc));
    return clone;
}

bool SetAtomOverlays(Value atom, Value list) {
    return ChangeAtomList(atom, list, OverlayIdArrayFromList, SetAppearanceOverlays);
}

bool SetAtomUnderlays(Value atom, Value list) {
    return ChangeAtomList(atom, list, OverlayIdArrayFromList, SetAppearanceUnderlays);
}

bool RemoveAtomOverlay(Value atom, Value overlay) {
    return ChangeAtomList(atom, overlay, GetOverlayAppearanceId, RemoveAppearanceOverlay);
}

bool RemoveAtomUnderlay(Value atom, Value underlay) {
    return ChangeAtomList(atom, underlay, GetOverlayAppearanceId, RemoveAppearanceUnderlay);
}

}  // namespace orvak::server
