/*
 * Compares two appearances field by field and tells what differs, in one of two forms. The first
 * is a set of bits, one for each group of fields, and takes no account of the world's version. The
 * second is a list of var names, narrowed by the caller's options and by that version. Neither is
 * derived from the other, so a new field has to be entered in both to show up in both.
 */
#include "server/model/world/appearance_changes.h"

#include "server/model/world/world.h"

namespace orvak::server {

AppearanceChanges AppearanceChangeMask(const Appearance& a, const Appearance& b) {
    using enum AppearanceChange;
    AppearanceChanges changes;
    // One differing field is enough to set the bit. All fields of a group go into a single call,
    // because each call writes its bit anew and a second one could undo the first.
    const auto note = [&](AppearanceChange change, auto... fields) {
        changes.Set(change, ((a.*fields != b.*fields) || ...));
    };
    note(kName, &Appearance::name);
    note(kIcon, &Appearance::icon);
    note(kIconState, &Appearance::iconState);
    note(kOverlays, &Appearance::overlays, &Appearance::underlays);
    note(kText, &Appearance::text);
    note(kSuffixOrDesc, &Appearance::suffix, &Appearance::desc);
    note(kScreenLoc, &Appearance::screenLoc);
    // The whole word counts, so a setter that also writes flags can set two bits. Going from
    // invisibility 0 to 1 flips `kVisible` and gives `kFlags` and `kLight`; going from 1 to 2
    // gives `kLight` alone.
    note(kFlags, &Appearance::flags);
    note(kDir, &Appearance::dir);
    note(kVerbs, &Appearance::verbs);
    note(kPixelOffsets, &Appearance::pixelOffsets);
    note(kGlideSize, &Appearance::glideSize);
    note(kLayerOrPlane, &Appearance::layer, &Appearance::plane);
    note(kLight, &Appearance::invisibility, &Appearance::infraLuminosity, &Appearance::luminosity);
    note(kMousePointers, &Appearance::pointers, &Appearance::pointerAppearances);
    note(kMaptext, &Appearance::maptext, &Appearance::maptextBox);
    note(kTransform, &Appearance::transform);
    note(kColor, &Appearance::color, &Appearance::colorMatrix);
    note(kBlendMode, &Appearance::blendMode);
    note(kFilters, &Appearance::filters);
    note(kRenderNames, &Appearance::renderSource, &Appearance::renderTarget);
    note(kVisFlags, &Appearance::visFlags);
    return changes;
}

std::vector<StringId> AppearanceChangedVars(const Appearance& a, const Appearance& b, ChangedVarsOptions options) {
    using enum AppearanceFlag;
    const auto flagsDiffer = [&](AppearanceFlag field) { return (a.flags & field) != (b.flags & field); };
    // A colour matrix stands in for both `color` and `alpha`, so when the matrices differ, `color`
    // alone is named. Otherwise the two are told apart: alphas of 255 and 128 on the same red,
    // green and blue name just `alpha`.
    const bool matricesDiffer = a.colorMatrix != b.colorMatrix;

    // The order of the rows is the order of the result, so a new var goes where savefiles expect
    // it, not where its version would put it.
    const struct {
        StringId name;
        bool differs;
        // A row that gives no version holds for every world.
        uint32_t sinceVersion = 0;
    } vars[] = {
        {FixedName::kName, a.name != b.name},
        {FixedName::kIcon, a.icon != b.icon},
        {FixedName::kIconState, a.iconState != b.iconState},
        {FixedName::kOverlays, a.overlays != b.overlays},
        {FixedName::kUnderlays, a.underlays != b.underlays},
        {FixedName::kText, a.text != b.text},
        {FixedName::kSuffix, a.suffix != b.suffix},
        {FixedName::kDesc, a.desc != b.desc},
        {FixedName::kDir, a.dir != b.dir},
        {FixedName::kLuminosity, a.luminosity != b.luminosity},
        {FixedName::kLayer, a.layer != b.layer},
        {FixedName::kMouseOverPointer, a.pointers[kOverPointer] != b.pointers[kOverPointer]},
        {FixedName::kMouseDragPointer, a.pointers[kDragPointer] != b.pointers[kDragPointer]},
        {FixedName::kMouseDropPointer, a.pointers[kDropPointer] != b.pointers[kDropPointer]},
        {FixedName::kOpacity, flagsDiffer(kOpaque)},
        {FixedName::kDensity, flagsDiffer(kDense)},
        {FixedName::kVisibility, flagsDiffer(kVisible)},
        {FixedName::kGender, flagsDiffer(kGenderField)},
        {FixedName::kMouseDropZone, flagsDiffer(kMouseDropZone)},
        {FixedName::kMouseOpacity, flagsDiffer(kMouseOpacityField), 455},
        {FixedName::kAnimateMovement, options.movableVars && flagsDiffer(kAnimateMovementField), 455},
        {FixedName::kOverride, flagsDiffer(kOverride), 482},
        {FixedName::kAppearanceFlags, flagsDiffer(kScriptFlagsField), 509},
        {FixedName::kPixelX, a.pixelOffsets.x != b.pixelOffsets.x, 311},
        {FixedName::kPixelY, a.pixelOffsets.y != b.pixelOffsets.y, 311},
        {FixedName::kPixelZ, a.pixelOffsets.z != b.pixelOffsets.z, 455},
        {FixedName::kPixelW, a.pixelOffsets.w != b.pixelOffsets.w, 511},
        {FixedName::kVerbs, options.verbs && a.verbs != b.verbs},
        {WorldVersion() >= kGlideSizeVersion ? FixedName::kGlideSize : FixedName::kPixelStepSize,
         options.movableVars && a.glideSize != b.glideSize, 318},
        {FixedName::kInvisibility, a.invisibility != b.invisibility, 318},
        {FixedName::kInfraLuminosity, a.infraLuminosity != b.infraLuminosity, 318},
        {FixedName::kScreenLoc, options.movableVars && a.screenLoc != b.screenLoc, 448},
        {FixedName::kMaptext, a.maptext != b.maptext, 494},
        {FixedName::kMaptextWidth, a.maptextBox.size.w != b.maptextBox.size.w, 494},
        {FixedName::kMaptextHeight, a.maptextBox.size.h != b.maptextBox.size.h, 494},
        {FixedName::kTransform, a.transform != b.transform, 500},
        {FixedName::kColor, matricesDiffer || a.color.WithAlpha(0) != b.color.WithAlpha(0), 500},
        {FixedName::kAlpha, !matricesDiffer && a.color.a != b.color.a, 500},
        {FixedName::kBlendMode, a.blendMode != b.blendMode, 501},
        {FixedName::kMaptextX, a.maptextBox.pos.x != b.maptextBox.pos.x, 508},
        {FixedName::kMaptextY, a.maptextBox.pos.y != b.maptextBox.pos.y, 508},
        {FixedName::kPlane, a.plane != b.plane, 509},
        {FixedName::kFilters, a.filters != b.filters, 512},
        {FixedName::kRenderSource, a.renderSource != b.renderSource, 513},
        {FixedName::kRenderTarget, a.renderTarget != b.renderTarget, 513},
        {FixedName::kVisFlags, options.visFlags && a.visFlags != b.visFlags, 513},
    };

    std::vector<StringId> names;
    for (const auto& var : vars) {
        // In a world of version 510 a change of `pixel_w`, known from 511, is dropped, so the list
        // can be empty for appearances that differ.
        if (var.differs && WorldVersion() >= var.sinceVersion) names.push_back(var.name);
    }
    return names;
}

}  // namespace orvak::server
