#pragma once

#include <optional>

#include "server/model/world/object_records.h"
#include "utils/geometry/bounds.h"

// The steps and the bounds of objs and mobs. The setters do nothing for any other value. One that takes a movable off
// the tile grid switches it to pixel movement, unless it is a tile mover, which is left as it is.

namespace orvak::server {

/// Whether the world's movement mode or the movable's own `appearance_flags` keep it on the tile grid.
bool IsTileMover(const Movable& movable);

void SetMovableStepX(Value movable, float step);
void SetMovableStepY(Value movable, float step);
void SetMovableStepXY(Value movable, float x, float y);
/// 0 means one icon.
void SetMovableStepSize(Value movable, float size);

/// A side of 0 becomes 1.
void SetMovableBounds(Value movable, SimpleBounds bounds);
/// `name` is `bound_x`, `bound_y`, `bound_width` or `bound_height`.
void SetMovableBoundsVar(Value movable, StringId name, float number);
/// The var `bounds`: a number, a text, or another atom whose bounds are copied. Anything else gives one icon.
void SetMovableBoundsValue(Value movable, Value bounds);

/// 0 for what is no obj or mob.
float GetAtomStepX(Value movable);
float GetAtomStepY(Value movable);
float GetStepSize(Value movable);

/// "32,32" or "5,3 to 28,30", as a string without a reference.
Value BoundsText(SimpleBounds bounds);
/// Null for what is no obj or mob.
Value BoundsText(Value movable);

/// A number is a square, and a text one corner or two, counted from 1. Nothing for any other value.
std::optional<SimpleBounds> ParseBoundsValue(Value value);

/// The bounds that a type's `hardVars` give: one icon, unless they say otherwise.
SimpleBounds ReadTypeBounds(IdArrayId hardVars);

}  // namespace orvak::server
