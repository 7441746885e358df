/*
 * Holds the appearance setters that need more than storing one field. Those that take an
 * `Appearance&` read a script value into a copy, which the wrappers in the header then pass to the
 * pool, while those that take an id replace or edit one list and end in `EditAppearance`. Overlays
 * and underlays first pass through `AsOverlay`, both when added and when removed, so that removal
 * looks for the same id that adding stored.
 */
#include "server/model/appearances/appearance_setters.h"

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/tables/id_array_edits.h"
#include "server/model/tables/web_images.h"

namespace orvak::server {
namespace {

using ListField = IdArrayId Appearance::*;

// Without the check, an id that names nothing would be edited as a default appearance and come
// back as a new record.
AppearanceId SetList(AppearanceId id, ListField field, IdArrayId list) {
    return GetAppearance(id) ? EditAppearance(id, [&](Appearance& copy) { copy.*field = list; }) : id;
}

// `edit` has to give the id of another array and leave the present one alone, as the original
// record still names it. When it gives the same array back, the appearance id stays the same too.
AppearanceId EditList(AppearanceId id, ListField field, IdArrayId (*edit)(IdArrayId, uint32_t), uint32_t item) {
    const Appearance* appearance = GetAppearance(id);
    return appearance && item != kNoId ? SetList(id, field, edit(appearance->*field, item)) : id;
}

AppearanceId AsOverlay(AppearanceId id) {
    const Appearance* overlay = GetAppearance(id);
    const bool turnsWithAtom = overlay && overlay->flags.Has(AppearanceFlag::kDirWasSet) &&
                               !overlay->flags.Has(AppearanceFlag::kKeepsDirAsOverlay);
    // An appearance with an explicit dir of 4 gets 0, unless it also has the flag that `image()`
    // sets for a direction given as an argument.
    return turnsWithAtom ? SetAppearanceDirFlag(id, uint8_t{0}) : id;
}

}  // namespace

void SetIcon(Appearance& appearance, Value icon) {
    // The new icon is worked out before the exchange, so script code that this runs comes before
    // the field changes.
    const ResourceId replaced = std::exchange(appearance.icon, IconOfValue(icon));
    // An origin is noted only when one icon replaces another, not when the first is set or the
    // last is cleared.
    if (replaced != kNoId && appearance.icon != kNoId && appearance.icon != replaced) {
        NoteDerivedIcon(appearance.icon, replaced, kNoId, IconOrigin::kNoByte, IconOrigin::kNoFrame,
                        IconOrigin::kNoByte);
    }
}

void SetTransform(Appearance& appearance, Value matrix) {
    const Matrix2D transform = MatrixFromValue(matrix).value_or(kIdentityMatrix);
    if (transform != appearance.transform) appearance.transform = transform;
}

void SetFilters(Appearance& appearance, Value filters) {
    // Starts from `kNoId`, not from the present filters, so the value replaces them.
    appearance.filters = FiltersFromValue(kNoId, filters);
}

void SetMousePointer(Appearance& appearance, MousePointer which, Value pointer) {
    appearance.pointers[which] = NormalisePointerValue(pointer);
    // Reads the pointer that was just stored, not the argument, so both fields agree and an icon
    // object is not asked twice. A built-in pointer number has no appearance and gives `kNoId`.
    appearance.pointerAppearances[which] = GetValueAppearanceId(appearance.pointers[which]);
}

AppearanceId SetAppearanceOverlays(AppearanceId id, IdArrayId overlays) {
    return SetList(id, &Appearance::overlays, overlays);
}

AppearanceId SetAppearanceUnderlays(AppearanceId id, IdArrayId underlays) {
    return SetList(id, &Appearance::underlays, underlays);
}

AppearanceId SetAppearanceVerbs(AppearanceId id, IdArrayId verbs) {
    return SetList(id, &Appearance::verbs, verbs);
}

AppearanceId AddAppearanceOverlay(AppearanceId id, AppearanceId overlay) {
    return EditList(id, &Appearance::overlays, IdArrayAppend, AsOverlay(overlay));
}

AppearanceId AddAppearanceUnderlay(AppearanceId id, AppearanceId underlay) {
    return EditList(id, &Appearance::underlays, IdArrayAppend, AsOverlay(underlay));
}

AppearanceId RemoveAppearanceOverlay(AppearanceId id, AppearanceId overlay) {
    const AppearanceId changed = EditList(id, &Appearance::overlays, IdArrayRemoveItem, AsOverlay(overlay));
    // An unchanged id means that nothing was taken out. The list may still have the overlay with
    // its direction, since `SetAppearanceOverlays` stores a list without turning its items, so the
    // id is tried as it was given.
    return changed != id ? changed : EditList(id, &Appearance::overlays, IdArrayRemoveItem, overlay);
}

AppearanceId RemoveAppearanceUnderlay(AppearanceId id, AppearanceId underlay) {
    return EditList(id, &Appearance::underlays, IdArrayRemoveItem, AsOverlay(underlay));
}

AppearanceId AddAppearanceVerb(AppearanceId id, ProcId proc) {
    const Appearance* appearance = GetAppearance(id);
    // Adding proc 5 to 3, 8 gives 5, 3, 8, while adding 8 changes nothing, not even the order.
    if (appearance && IdArrayContains(appearance->verbs, proc)) return id;
    return EditList(id, &Appearance::verbs, IdArrayPrepend, proc);
}

}  // namespace orvak::server
