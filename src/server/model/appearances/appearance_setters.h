#pragma once

#include <functional>
#include <type_traits>

#include "server/model/appearances/appearance_color.h"
#include "server/model/appearances/appearance_pool.h"

// Copy-on-write setters. Each is called with an appearance id and the new value, and gives the id of the changed copy,
// which is the same id when nothing changes. None takes or drops a reference: store the result with
// `SetAppearanceSlot`.

namespace orvak::server {

/// Stores into the field that a path of member pointers leads to.
template <auto... kPath>
struct FieldSetter {
    using Field = std::remove_reference_t<decltype((std::declval<Appearance&>().*....*kPath))>;

    AppearanceId operator()(AppearanceId id, Field value) const {
        return EditAppearance(id, [&](Appearance& copy) { (copy.*....*kPath) = value; });
    }
};

/// Calls a function that changes an `Appearance&`.
template <auto kChange>
struct ChangeSetter {
    template <typename... Arguments>
    AppearanceId operator()(AppearanceId id, Arguments... arguments) const {
        return EditAppearance(id, [&](Appearance& copy) { std::invoke(kChange, copy, arguments...); });
    }
};

// Changes that read a script value. Taking an icon from an icon object runs script code.

/// Anything that has an icon gives it.
void SetIcon(Appearance& appearance, Value icon);
/// What is no matrix gives the identity.
void SetTransform(Appearance& appearance, Value matrix);
void SetFilters(Appearance& appearance, Value filters);
void SetMousePointer(Appearance& appearance, MousePointer which, Value pointer);

template <MousePointer kWhich>
void SetPointer(Appearance& appearance, Value pointer) {
    SetMousePointer(appearance, kWhich, pointer);
}

inline constexpr FieldSetter<&Appearance::name> SetAppearanceName;
inline constexpr FieldSetter<&Appearance::desc> SetAppearanceDesc;
inline constexpr FieldSetter<&Appearance::suffix> SetAppearanceSuffix;
inline constexpr FieldSetter<&Appearance::text> SetAppearanceText;
inline constexpr FieldSetter<&Appearance::iconState> SetAppearanceIconState;
inline constexpr FieldSetter<&Appearance::maptext> SetAppearanceMaptext;
inline constexpr FieldSetter<&Appearance::renderSource> SetAppearanceRenderSource;
inline constexpr FieldSetter<&Appearance::renderTarget> SetAppearanceRenderTarget;
inline constexpr FieldSetter<&Appearance::dir> SetAppearanceDir;
inline constexpr FieldSetter<&Appearance::blendMode> SetAppearanceBlendMode;
inline constexpr FieldSetter<&Appearance::infraLuminosity> SetAppearanceInfraLuminosity;
inline constexpr FieldSetter<&Appearance::layer> SetAppearanceLayer;
inline constexpr FieldSetter<&Appearance::glideSize> SetAppearanceGlideSize;
inline constexpr FieldSetter<&Appearance::plane> SetAppearancePlane;
inline constexpr FieldSetter<&Appearance::visFlags> SetAppearanceVisFlags;
inline constexpr FieldSetter<&Appearance::maptextBox, &SimpleBounds::pos, &PixelPoint::x> SetAppearanceMaptextX;
inline constexpr FieldSetter<&Appearance::maptextBox, &SimpleBounds::pos, &PixelPoint::y> SetAppearanceMaptextY;
inline constexpr FieldSetter<&Appearance::maptextBox, &SimpleBounds::size, &PixelSize::w> SetAppearanceMaptextWidth;
inline constexpr FieldSetter<&Appearance::maptextBox, &SimpleBounds::size, &PixelSize::h> SetAppearanceMaptextHeight;
inline constexpr FieldSetter<&Appearance::pixelOffsets> SetAppearancePixelOffsets;
/// The bounds follow the icon where the offsets put it on the map.
inline constexpr FieldSetter<&Appearance::pixelOffsets, &PixelOffsets::x> SetAppearancePixelX;
inline constexpr FieldSetter<&Appearance::pixelOffsets, &PixelOffsets::y> SetAppearancePixelY;
inline constexpr FieldSetter<&Appearance::pixelOffsets, &PixelOffsets::w> SetAppearancePixelW;
inline constexpr FieldSetter<&Appearance::pixelOffsets, &PixelOffsets::z> SetAppearancePixelZ;

inline constexpr ChangeSetter<&Appearance::SetScreenLoc> SetAppearanceScreenLoc;
inline constexpr ChangeSetter<&Appearance::SetExplicitDir> SetAppearanceDirFlag;
inline constexpr ChangeSetter<&Appearance::SetInvisibility> SetAppearanceInvisibility;
inline constexpr ChangeSetter<&Appearance::SetLuminosity> SetAppearanceLuminosity;
inline constexpr ChangeSetter<&Appearance::SetFlags> SetAppearanceFlags;
inline constexpr ChangeSetter<&Appearance::SetScriptFlags> SetAppearanceScriptFlags;
inline constexpr ChangeSetter<SetAlpha> SetAppearanceAlpha;
inline constexpr ChangeSetter<SetColor> SetAppearanceColor;
inline constexpr ChangeSetter<SetIcon> SetAppearanceIcon;
inline constexpr ChangeSetter<SetTransform> SetAppearanceTransform;
inline constexpr ChangeSetter<SetFilters> SetAppearanceFilters;
inline constexpr ChangeSetter<SetPointer<kOverPointer>> SetAppearanceMouseOverPointer;
inline constexpr ChangeSetter<SetPointer<kDragPointer>> SetAppearanceMouseDragPointer;
inline constexpr ChangeSetter<SetPointer<kDropPointer>> SetAppearanceMouseDropPointer;

// The setters of lists give back an id that names nothing as it is.

AppearanceId SetAppearanceOverlays(AppearanceId id, IdArrayId overlays);
AppearanceId SetAppearanceUnderlays(AppearanceId id, IdArrayId underlays);
AppearanceId SetAppearanceVerbs(AppearanceId id, IdArrayId verbs);

/// An overlay that merely happens to face some way loses that direction, so that it turns with its atom. Removing takes
/// out the last occurrence of what adding would have put in.
AppearanceId AddAppearanceOverlay(AppearanceId id, AppearanceId overlay);
AppearanceId AddAppearanceUnderlay(AppearanceId id, AppearanceId underlay);
AppearanceId RemoveAppearanceOverlay(AppearanceId id, AppearanceId overlay);
AppearanceId RemoveAppearanceUnderlay(AppearanceId id, AppearanceId underlay);

/// Puts the proc first, unless it is there already.
AppearanceId AddAppearanceVerb(AppearanceId id, ProcId proc);

}  // namespace orvak::server
