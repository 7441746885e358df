/*
 * Assigns a whole list to a built-in list var. Verbs, overlays, underlays and filters are handed
 * to setters of their own; every other kind is emptied and filled again item by item from a copy.
 */
#include "server/builtins/lists/list_assignment.h"

#include "server/builtins/lists/list_operations.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/atoms/atom_lists.h"
#include "server/model/tables/lists.h"

namespace orvak::server {
namespace {

void ReplaceItems(Value target, Value source) {
    // Copied before the target is emptied, since both may be the same list; the roots hold the
    // items until they are in again.
    ValueArray items = ItemsOf(ListCopyRange(source).Get());
    const RootedSpan rooted(items);
    WriteListFromArray(target, items);
}

}  // namespace

void AssignSpecialList(Value target, Value source) {
    using enum ValueTag;
    // The list value carries its owner's datum, so changing the tag to the base kind names the
    // owner.
    const Value owner{ValueBaseKind(target.tag), target.datum};
    switch (target.tag) {
        case kMobVerbs:
        case kObjVerbs:
        case kTurfVerbs:
        case kAreaVerbs:
        case kClientVerbs:
        case kImageVerbs: SetAtomVerbs(owner, source); break;
        case kMobOverlays:
        case kObjOverlays:
        case kTurfOverlays:
        case kAreaOverlays:
        case kImageOverlays: SetAtomOverlays(owner, source); break;
        case kMobUnderlays:
        case kObjUnderlays:
        case kTurfUnderlays:
        case kAreaUnderlays:
        case kImageUnderlays: SetAtomUnderlays(owner, source); break;
        case kRefRecord: SetFiltersOfListOwner(target, source); break;
        default: ReplaceItems(target, source);
    }
}

void WriteListFromArray(Value target, std::span<const Value> items) {
    // The cut comes first, so the items must not be lent from the target.
    ListCut(target);
    for (const Value& item : items) ListAppendOne(target, item);
}

}  // namespace orvak::server
