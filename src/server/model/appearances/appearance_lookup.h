#pragma once

#include "server/model/appearances/appearance_pool.h"
#include "server/model/values/owned_value.h"

// Which appearance a value shows. No result has a reference unless it is an `OwnedValue`. Off the world thread, one
// that would have to be made first is `kNoId`.

namespace orvak::server {

/// Of an atom, image or client (or one of its lists), a type, an icon, a file, or a text, which is an icon state.
/// Asking an icon object runs script code.
AppearanceId GetValueAppearanceId(Value value);

/// The same with the pixel offsets that objs, mobs and clients keep outside their appearance.
AppearanceId GetShownAppearanceId(Value value);

/// The movable's appearance with its pixel offsets applied, as players are sent it. Adds no reference.
AppearanceId GetMovableShownAppearance(Movable& movable);

/// How the value looks as an overlay: a movable faces the way it does now.
AppearanceId GetOverlayAppearanceId(Value value);

inline const PooledAppearance* GetValueAppearance(Value value) {
    return GetAppearance(GetValueAppearanceId(value));
}

/// As much of the type's look as its record has fields for.
Appearance AppearanceOfTypeRecord(const TypeRecord& type);

/// What a new instance looks like. Built once, and kept as long as the world.
AppearanceId GetTypeAppearance(TypeId type);

/// Just the icon, on the plane of whatever shows it.
AppearanceId IconFileAppearance(ResourceId icon);

/// A resource itself, the file that an icon object makes of itself, or the icon of anything else; `kNoId` for none.
ResourceId IconOfValue(Value value);

/// The arguments of `image()`. Null ones leave their var as the icon argument, or the type, has it.
struct ImageArguments {
    Value icon;
    Value iconState;
    Value layer;
    Value dir;
    Value pixelX;
    Value pixelY;
    Value pixelZ;
    Value pixelW;
};

/// The appearance of a new image, as an appearance value.
OwnedValue BuildImageAppearance(TypeId type, const ImageArguments& arguments);

/// For the loader: the appearance with what these resource references name as further underlays, the last one lowest.
AppearanceId AddTurfUnderlays(AppearanceId id, IdArrayId resourceRefs);

/// How a mouse pointer is stored: an object becomes its appearance, and what cannot be a pointer becomes null.
Value NormalisePointerValue(Value value);

}  // namespace orvak::server
