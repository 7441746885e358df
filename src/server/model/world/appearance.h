#pragma once

#include <array>
#include <cstdint>

#include "icons/color/shared_color_matrix.h"
#include "server/model/world/object_records.h"
#include "utils/geometry/bounds.h"
#include "utils/geometry/matrix2d.h"
#include "utils/geometry/qx_rect.h"
#include "world_format/records/appearance_flags.h"

namespace orvak::server {

/// The plane of something that takes the plane of whatever shows it.
inline constexpr int16_t kFloatPlane = -32767;

/// The bit of `appearance_flags` that keeps a movable on the tile grid.
inline constexpr uint32_t kTileMoverFlag = 2048;

/// From this version on, `glide_size` is the name of what was `pixel_step_size`.
inline constexpr uint32_t kGlideSizeVersion = 490;

enum MousePointer : size_t { kOverPointer, kDragPointer, kDropPointer, kMousePointerCount };

/// The fields of an appearance that are compared and hashed as bytes. Ordered by size, so there are no gaps between
/// them.
struct PlainAppearanceFields {
    AppearanceFlags flags;
    std::array<Value, kMousePointerCount> pointers;  ///< As `NormalisePointerValue` leaves them.
    std::array<AppearanceId, kMousePointerCount> pointerAppearances{kNoId, kNoId, kNoId};
    StringId name = kNoId;
    StringId desc = kNoId;
    StringId suffix = kNoId;
    StringId screenLoc = kNoId;
    StringId text = kNoId;
    StringId iconState = kNoId;
    StringId maptext = kNoId;
    StringId renderSource = kNoId;
    StringId renderTarget = kNoId;
    ResourceId icon = kNoId;
    IdArrayId overlays = kNoId;   ///< Appearance ids, in drawing order.
    IdArrayId underlays = kNoId;  ///< Appearance ids.
    IdArrayId verbs = kNoId;      ///< Proc ids.
    IdArrayId filters = kNoId;    ///< Filter ids.
    float glideSize = 0;
    float layer = -1;
    Matrix2D transform;
    ColRGBA color = kOpaqueWhite;  ///< `color` and `alpha`, unless there is a colour matrix.
    PixelOffsets pixelOffsets;
    SimpleBounds maptextBox;
    int16_t plane = 0;
    uint16_t visFlags = 0;
    uint8_t dir = kSouth;
    uint8_t blendMode = 0;
    int8_t invisibility = 0;
    int8_t infraLuminosity = 0;
    int8_t luminosity = 0;
};

/// All that decides how an atom looks and takes the mouse. A plain value that holds no references: change a copy, and
/// intern it to get an id. The member functions are for the vars that lie in more than one field.
struct Appearance : PlainAppearanceFields {
    /// The defaults, with a maptext box of one tile.
    Appearance();

    bool HasTransform() const { return transform != kIdentityMatrix; }
    /// The var `appearance_flags`.
    uint32_t ScriptFlags() const { return GetField(flags, AppearanceFlag::kScriptFlagsField); }

    /// The masked flags take the bits of `value`. A value that is not 0 but has none of them sets them all.
    void SetFlags(AppearanceFlags mask, uint64_t value);
    void SetScriptFlags(uint32_t bits) { SetField(flags, AppearanceFlag::kScriptFlagsField, bits); }
    void SetInvisibility(int8_t level);
    void SetLuminosity(int8_t level);
    /// Direction 0 makes an overlay or image face the way of what it is on.
    void SetExplicitDir(uint8_t direction);
    /// `direction` is that of the movable that goes on the screen, else 0. Does nothing when the text is the present
    /// one.
    void SetScreenLoc(StringId place, uint8_t direction);

    SharedColorMatrix colorMatrix;
};

/// The texts that an appearance names.
inline constexpr StringId PlainAppearanceFields::*kAppearanceTexts[] = {
    &Appearance::name,      &Appearance::desc,         &Appearance::suffix,
    &Appearance::screenLoc, &Appearance::text,         &Appearance::maptext,
    &Appearance::iconState, &Appearance::renderSource, &Appearance::renderTarget,
};

/// Whether both would get the same id. Numbers are compared by their bits, so a NaN equals itself.
bool operator==(const Appearance& a, const Appearance& b);
uint32_t HashAppearance(const Appearance& appearance);

/// An appearance in the pool. It never changes, and from its first reference on it holds all that it names.
struct PooledAppearance : Counted, Appearance {
    QXRectLite visualBounds;  ///< What it draws on with its overlays and underlays, from the corner of the tile.
    QXRectLite rawBounds;     ///< The same before the transform.
    bool drawsFar = false;    ///< The visual bounds reach beyond the neighbouring tiles.
    uint32_t hash = 0;
    uint64_t birth = 0;  ///< Tells this record from those that had its id before.
};

}  // namespace orvak::server
