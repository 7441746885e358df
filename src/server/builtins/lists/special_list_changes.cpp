// What adding to and removing from a special list does to its owner.

#include "server/builtins/lists/special_lists.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/atoms/atom_lists.h"
#include "server/model/map/areas.h"
#include "server/model/map/locations.h"
#include "server/model/map/vis_contents.h"
#include "server/model/objects/mob_links.h"
#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "server/players/clients/client_lists.h"
#include "server/storage/savefiles/savefile_entries.h"

namespace orvak::server {
namespace {

constexpr std::string_view kWrongType = "wrong type of value for list";

// The change itself runs as the argument, so by now it has been made or refused; only the refusal
// is left to report.
void Require(bool succeeded, std::string_view refusal) {
    if (!succeeded) RuntimeError(refusal);
}

// A turf is assigned to the area and stays where it is, with no refusal to report. Anything else
// is moved into the area, which can fail.
void AddToArea(Value area, Value item) {
    item.Is(ValueTag::kTurf) ? SetTurfArea(item, area.datum) : Require(SetAtomLoc(item, area), kCannotAppend);
}

void AddToGroup(MobId owner, Value item) {
    item.Is(ValueTag::kMob) ? AddMobLink(owner, item.datum) : RuntimeError(kWrongType);
}

// `Told` and `Quiet` differ only in how a success is reported. Each family picks one in
// `RemoveFromSpecialList`, so swapping them changes what its caller learns.
Removal Told(bool removed) {
    return removed ? Removal::kRemoved : Removal::kAbsent;
}

Removal Quiet(bool removed) {
    return removed ? Removal::kRemovedQuietly : Removal::kAbsent;
}

// Returns a result after raising the error, so that it can stand in a `return`. Nothing has gone,
// hence absent.
Removal RefuseRemoval() {
    RuntimeError("cannot remove from list");
    return Removal::kAbsent;
}

// The location is checked first, as the move to null would otherwise pull the item out of whatever
// other container it is in. An item that is here but will not move is an error, not an absence.
Removal MoveOutOf(Value container, Value item) {
    if (GetValueLoc(item) != container) return Removal::kAbsent;
    return SetAtomLoc(item, kNullValue) ? Removal::kRemoved : RefuseRemoval();
}

/// A turf that leaves its area is in the world's default one.
Removal RemoveFromArea(Value area, Value item) {
    if (!item.Is(ValueTag::kTurf)) return MoveOutOf(area, item);
    // Without this, removing a turf that belongs to another area would take it from that area.
    if (GetAreaIdOf(item) != area.datum) return Removal::kAbsent;
    SetTurfArea(item, GetAreaOfType(kNullValue, world.settings.area));
    return Removal::kRemovedQuietly;
}

}  // namespace

// Each family turns the new item into a change of the owner: a move, a link, a verb, an overlay.
// Directories, client sets and filters are addressed by the list value itself instead. Most
// refusals become a runtime error here, while for overlays, underlays and the two vis families no
// result is looked at.
void AppendToSpecialList(Value list, Value item) {
    const Value owner = OwnerOfList(list);
    switch (FamilyOf(list)) {
        case ListFamily::kContents: return Require(SetAtomLoc(item, owner), kCannotAppend);
        case ListFamily::kAreaContents: return AddToArea(owner, item);
        case ListFamily::kVerbs: return Require(AddVerbToAtom(owner, item), kWrongType);
        case ListFamily::kOverlays: AddAtomOverlay(owner, item); return;
        case ListFamily::kUnderlays: AddAtomUnderlay(owner, item); return;
        case ListFamily::kGroup: return AddToGroup(owner.datum, item);
        case ListFamily::kDirectory:
            // The test for a string must come first, since the datum is an id of a string only for
            // that tag.
            return Require(item.IsString() && AddSavefileEntry(list.datum, item.datum), kCannotAppend);
        case ListFamily::kClientSet: return Require(AddToClientList(list, item), kWrongType);
        case ListFamily::kVisContents: return AddVisContents(owner, item);
        case ListFamily::kVisLocs: return AddVisLocs(owner, item);
        case ListFamily::kFilters: return Require(AppendAtomFilter(list, item), kCannotAppend);
        default: return RuntimeError(kCannotAppend);
    }
}

// The counterpart of `AppendToSpecialList`, with the same choice between owner and list. An item
// that is not there is reported as absent and raises no error; only a refused move or a family
// without removal does.
Removal RemoveFromSpecialList(Value list, Value item) {
    const Value owner = OwnerOfList(list);
    switch (FamilyOf(list)) {
        case ListFamily::kContents: return MoveOutOf(owner, item);
        case ListFamily::kAreaContents: return RemoveFromArea(owner, item);
        case ListFamily::kVerbs:
            // A verb may be given as a text, which is turned into the value of that path before
            // the lookup. Adding has no such step.
            return Told(RemoveAtomVerb(owner, item.IsString() ? TypePathToValue(item.datum) : item));
        case ListFamily::kOverlays: return Quiet(RemoveAtomOverlay(owner, item));
        case ListFamily::kUnderlays: return Quiet(RemoveAtomUnderlay(owner, item));
        // As with strings in a directory, the tag is tested before the datum is used as an id of a
        // mob. Another kind of value is merely absent, whereas adding it is an error.
        case ListFamily::kGroup: return Told(item.Is(ValueTag::kMob) && RemoveMobLink(owner.datum, item.datum));
        case ListFamily::kDirectory: return Told(item.IsString() && RemoveSavefileEntry(list.datum, item.datum));
        // No result is taken from the removal, so an item that was not in the list is reported as
        // removed quietly as well.
        case ListFamily::kClientSet: RemoveFromClientList(list, item); return Removal::kRemovedQuietly;
        case ListFamily::kVisContents: return Told(RemoveVisContents(owner, item));
        case ListFamily::kVisLocs: return Told(RemoveVisLocs(owner, item));
        case ListFamily::kFilters: return Told(RemoveFilterOfListOwner(list, item));
        default: return RefuseRemoval();
    }
}

/// A contents list can be cut, so `contents.len = 0` or `Cut()` moves every item out to no location, one by one as
/// `-=` would; refusing it would leave no way to empty a container in one step.
bool CanCutSpecialList(Value list) {
    using enum ListFamily;
    switch (FamilyOf(list)) {
        // Both kinds of verb list share a family, so the tag has to tell the client's apart.
        case kVerbs: return !list.Is(ValueTag::kClientVerbs);
        case kContents:
        case kAreaContents:
        case kOverlays:
        case kUnderlays:
        case kDirectory:
        case kClientSet:
        case kVisContents:
        case kVisLocs: return true;
        // Groups and filters end here although single items can be added and removed above. A new
        // family cannot be cut until it is listed.
        default: return false;
    }
}

}  // namespace orvak::server
