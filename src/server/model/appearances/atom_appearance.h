#pragma once

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_setters.h"

// Changing how an atom, image or client looks. One of its special lists stands for it. One that does not exist is a
// runtime error.

namespace orvak::server {

/// Stores the id, keeps the counts right and has the players told.
void SetLocsAppearance(Value atom, AppearanceId id);

void SetTurfAppearance(AppearanceId id, TurfId turf);

/// Gives the atom what `derive(AppearanceId)` makes of its appearance. False when that is the same.
template <typename Derive>
bool ChangeAtomAppearance(Value atom, Derive derive) {
    const AppearanceId before = GetValueAppearanceId(atom);
    const OwnedValue held(MakeAppearanceValue(before));  // in case deriving runs script code
    const AppearanceId after = derive(before);
    if (after != before) SetLocsAppearance(atom, after);
    return after != before;
}

/// Is called with the atom and the arguments of one of the appearance setters.
template <auto kSetter>
struct AtomSetter {
    template <typename... Arguments>
    void operator()(Value atom, Arguments... arguments) const {
        ChangeAtomAppearance(atom, [&](AppearanceId id) { return kSetter(id, arguments...); });
    }
};

inline constexpr AtomSetter<SetAppearanceAlpha> SetAtomAlpha;
inline constexpr AtomSetter<SetAppearanceFlags> SetAppearanceFlagBits;
inline constexpr AtomSetter<SetAppearanceScriptFlags> SetAtomAppearanceFlags;
inline constexpr AtomSetter<SetAppearanceBlendMode> SetAtomBlendMode;
inline constexpr AtomSetter<SetAppearanceColor> SetAtomColor;
inline constexpr AtomSetter<SetAppearanceDesc> SetAtomDesc;
inline constexpr AtomSetter<SetAppearanceFilters> SetAtomFilters;
inline constexpr AtomSetter<SetAppearanceIconState> SetAtomIconState;
inline constexpr AtomSetter<SetAppearanceInfraLuminosity> SetAtomInfraLuminosity;
inline constexpr AtomSetter<SetAppearanceInvisibility> SetAtomInvisibility;
inline constexpr AtomSetter<SetAppearanceLayer> SetAtomLayer;
inline constexpr AtomSetter<SetAppearanceLuminosity> SetAtomLuminosity;
inline constexpr AtomSetter<SetAppearanceMaptext> SetAtomMaptext;
inline constexpr AtomSetter<SetAppearanceMaptextWidth> SetAtomMaptextWidth;
inline constexpr AtomSetter<SetAppearanceMaptextHeight> SetAtomMaptextHeight;
inline constexpr AtomSetter<SetAppearanceMaptextX> SetAtomMaptextX;
inline constexpr AtomSetter<SetAppearanceMaptextY> SetAtomMaptextY;
inline constexpr AtomSetter<SetAppearanceMouseOverPointer> SetAtomMouseOverPointer;
inline constexpr AtomSetter<SetAppearanceMouseDragPointer> SetAtomMouseDragPointer;
inline constexpr AtomSetter<SetAppearanceMouseDropPointer> SetAtomMouseDropPointer;
inline constexpr AtomSetter<SetAppearanceName> SetAtomName;
inline constexpr AtomSetter<SetAppearanceGlideSize> SetAtomGlideSize;
inline constexpr AtomSetter<SetAppearancePlane> SetAtomPlane;
inline constexpr AtomSetter<SetAppearanceRenderSource> SetAtomRenderSource;
inline constexpr AtomSetter<SetAppearanceRenderTarget> SetAtomRenderTarget;
inline constexpr AtomSetter<SetAppearanceSuffix> SetAtomSuffix;
inline constexpr AtomSetter<SetAppearanceText> SetAtomText;
inline constexpr AtomSetter<SetAppearanceTransform> SetAtomTransform;
inline constexpr AtomSetter<SetAppearanceVisFlags> SetAtomVisFlags;

void SetAtomIcon(Value atom, Value icon);
void SetAtomScreenLoc(Value atom, StringId text);

/// The var `appearance`. The atom keeps its density, mouse handlers, verbs and direction, and a movable its
/// `screen_loc`, unless the source is a mutable appearance.
void SetAtomAppearance(Value atom, Value source);

/// Of an obj, mob or image; nothing for others. A movable ignores direction 0.
void SetAtomDir(Value atom, uint8_t dir);
void SetTurfDir(TurfId turf, uint8_t dir);
void SetAreaDir(AreaId area, uint8_t dir);

/// `axis` is one of `&PixelOffsets::x`, `y`, `w` and `z`. An obj or mob keeps it in its own record.
void SetAtomPixelOffset(Value atom, int16_t PixelOffsets::*axis, int16_t offset);
void SetClientPixelOffsets(ClientId client, PixelOffsets offsets);

/// Whether the atom changed.
bool AddAtomOverlay(Value atom, Value overlay);
bool AddAtomUnderlay(Value atom, Value underlay);

/// The image's drawing may cover something else now.
void MarkImageChanged(Image& image);

}  // namespace orvak::server
