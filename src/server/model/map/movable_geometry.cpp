/*
 * Reads, writes, parses and prints the step offsets, step size and pixel box of movables. The
 * setters tidy their input, drop calls that change nothing, and pass the rest, save a step size of
 * 0, to ChangeGeometry with a verdict on whether the new values are whole tiles. ChangeGeometry
 * turns away tile movers whose values are not, and otherwise keeps the covered turfs, the move
 * queue and the change counter in step with the new geometry. A `bounds` value may be a number, a
 * text or an atom and ends up as one SimpleBounds, whose corner counts from 0 while the text
 * counts from 1.
 */
#include "server/model/map/movable_geometry.h"

#include <algorithm>
#include <cmath>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/change_marks.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/format.h"
#include "world_format/values/screen_loc.h"
#include "world_format/values/value_words.h"

namespace orvak::server {
namespace {

SimpleBounds IconBounds() {
    return {0, 0, world.tile.iconWidth, world.tile.iconHeight};
}

// True also for 0 and for negative multiples: with icons 32 wide, -64 is on the grid and 40 is
// not.
bool IsWholeTiles(float x, float y) {
    return std::fmod(x, world.tile.iconWidth) == 0 && std::fmod(y, world.tile.iconHeight) == 0;
}

void LeaveTileGrid(Movable& movable) {
    movable.flags.Set(MovableFlag::kOffTileGrid);
    WorldHeader& header = world.header;
    if (GetMovementMode(header.secondFlags) != MovementMode::kLegacy || !header.flags.Has(WorldFlag::kNoIcons)) return;
    // Pixel movement cannot be shown on a map of text.
    header.flags.Clear(WorldFlag::kNoIcons);
    world.viewers->RefreshCommandPanels();
}

/// Makes a change to the movable's box or step, unless it leaves the grid and the movable may not.
template <typename Change>
void ChangeGeometry(Movable& movable, bool staysOnGrid, Change change) {
    if (!staysOnGrid) {
        // The change is dropped before anything is touched, so a tile mover keeps its old values.
        if (IsTileMover(movable)) return;
        LeaveTileGrid(movable);
    }
    // Must run while the movable still has its old box, with the matching add after the change.
    // Otherwise turfs under the old box could go on listing it.
    RemoveFromCoveredTurfs(movable);
    change();
    AddToCoveredTurfs(movable);
    QueueMovedMovable(movable);
    BumpMovableChangeCounter(movable);
}

/// An axis without a number stays as it is.
void SetSteps(Value value, std::optional<float> givenX, std::optional<float> givenY) {
    Movable* movable = GetMovable(value);
    if (!movable) return;
    const float x = givenX ? SnapToWhole(*givenX) : movable->stepX;
    const float y = givenY ? SnapToWhole(*givenY) : movable->stepY;
    // Compared after snapping, so a fraction that snaps back to the present step causes no work.
    if (x == movable->stepX && y == movable->stepY) return;
    // An axis that was not given counts as 0 and has no say in the grid test: with icons 32 wide,
    // setting x to 64 stays on the grid even if the present y step is 5.
    ChangeGeometry(*movable, IsWholeTiles(givenX ? x : 0, givenY ? y : 0), [&] {
        movable->stepX = x;
        movable->stepY = y;
    });
}

void SetBoundsField(SimpleBounds& bounds, StringId name, float number) {
    if (name == FixedName::kBoundX) bounds.pos.x = FloatToInt16Clamped(number);
    if (name == FixedName::kBoundY) bounds.pos.y = FloatToInt16Clamped(number);
    if (name == FixedName::kBoundWidth) bounds.size.w = FloatToU16Clamped(number);
    if (name == FixedName::kBoundHeight) bounds.size.h = FloatToU16Clamped(number);
}

SimpleBounds AtLeastOnePixel(SimpleBounds bounds) {
    return {bounds.pos.x, bounds.pos.y, std::max<int>(bounds.size.w, 1), std::max<int>(bounds.size.h, 1)};
}

std::optional<SimpleBounds> ParseBoundsText(std::string_view text) {
    ScreenLoc corners;
    const int count =
        ParseScreenLoc({.iconWidth = world.tile.iconWidth, .iconHeight = world.tile.iconHeight}, text, corners);
    if (count == 0) return std::nullopt;
    // A single corner is read from `second` and paired with 1,1, so "32,32" spans 1 to 32 on both
    // axes and gives a box at 0,0 of 32 by 32.
    if (count == 1) corners.first = {.x = 1, .y = 1};
    // The corners may come in either order: "28,30 to 5,3" gives the same as "5,3 to 28,30", a box
    // at 4,2 with sides 28 - 5 + 1 = 24 and 30 - 3 + 1 = 28.
    const auto [left, right] = std::minmax(corners.first.x, corners.second.x);
    const auto [bottom, top] = std::minmax(corners.first.y, corners.second.y);
    // The corner and the sides are clamped as `bound_x` and `bound_width` are, where they would wrap around.
    const auto corner = [](int from) { return FloatToInt16Clamped(static_cast<float>(from - 1)); };
    const auto side = [](int low, int high) { return FloatToU16Clamped(static_cast<float>(high - low + 1)); };
    return AtLeastOnePixel({corner(left), corner(bottom), side(left, right), side(bottom, top)});
}

}  // namespace

bool IsTileMover(const Movable& movable) {
    // In tile mode the movable's own flag is not asked. In the other modes, a movable without an
    // appearance may leave the grid.
    if (GetMovementMode(world.header.secondFlags) == MovementMode::kTile) return true;
    const Appearance* appearance = GetAppearance(movable.appearance);
    return appearance && (appearance->ScriptFlags() & kTileMoverFlag);
}

void SetMovableStepX(Value movable, float step) {
    SetSteps(movable, step, std::nullopt);
}

void SetMovableStepY(Value movable, float step) {
    SetSteps(movable, std::nullopt, step);
}

void SetMovableStepXY(Value movable, float x, float y) {
    SetSteps(movable, x, y);
}

void SetMovableStepSize(Value value, float size) {
    Movable* movable = GetMovable(value);
    // The sign is dropped before the compare, so -8 means the same as 8.
    size = SnapToWhole(std::fabs(size));
    if (!movable || size == movable->stepSize) return;
    // One icon's width is a whole tile, so this needs neither the tile mover test nor
    // LeaveTileGrid.
    if (size == 0) {
        movable->stepSize = static_cast<float>(world.tile.iconWidth);
        return;
    }
    ChangeGeometry(*movable, IsWholeTiles(size, 0), [&] { movable->stepSize = size; });
}

void SetMovableBounds(Value value, SimpleBounds bounds) {
    Movable* movable = GetMovable(value);
    bounds = AtLeastOnePixel(bounds);
    if (!movable || bounds == movable->bounds) return;
    // Corner and sides must all be whole tiles. With icons of 32 by 32, a box at 0,0 of 64 by 32
    // stays on the grid, while one of 24 by 32 leaves it.
    const bool staysOnGrid = IsWholeTiles(bounds.pos.x, bounds.pos.y) && IsWholeTiles(bounds.size.w, bounds.size.h);
    ChangeGeometry(*movable, staysOnGrid, [&] { movable->bounds = bounds; });
}

void SetMovableBoundsVar(Value value, StringId name, float number) {
    const Movable* movable = GetMovable(value);
    if (!movable) return;
    // A copy, so that SetMovableBounds can still compare the new box with the old one.
    SimpleBounds bounds = movable->bounds;
    SetBoundsField(bounds, name, number);
    SetMovableBounds(value, bounds);
}

void SetMovableBoundsValue(Value movable, Value bounds) {
    // The movable itself is not taken as a model. Being neither number nor text, it then resets
    // the box to one icon, as does a text that cannot be parsed.
    const Movable* model = IsMovableTag(bounds.tag) && bounds != movable ? GetMovable(bounds) : nullptr;
    SetMovableBounds(movable, model ? model->bounds : ParseBoundsValue(bounds).value_or(IconBounds()));
}

float GetAtomStepX(Value value) {
    const Movable* movable = GetMovable(value);
    return movable ? movable->stepX : 0;
}

float GetAtomStepY(Value value) {
    const Movable* movable = GetMovable(value);
    return movable ? movable->stepY : 0;
}

float GetStepSize(Value value) {
    if (const Movable* movable = GetMovable(value)) return movable->stepSize;
    // A movable's tag with no record behind it still gets the default of one icon.
    return IsMovableTag(value.tag) ? static_cast<float>(world.tile.iconWidth) : 0;
}

Value BoundsText(SimpleBounds bounds) {
    const auto [corner, size] = bounds;
    if (corner.IsClear()) return InternStringValue(StrFormat("%hu,%hu", size.w, size.h));
    // The far corner is inclusive: a box at 4,2 of 24 by 28 prints as "5,3 to 28,30", which
    // ParseBoundsText turns back into the same box.
    return InternStringValue(
        StrFormat("%hd,%hd to %hu,%hu", corner.x + 1, corner.y + 1, corner.x + size.w, corner.y + size.h));
}

Value BoundsText(Value value) {
    const Movable* movable = GetMovable(value);
    return movable ? BoundsText(movable->bounds) : kNullValue;
}

std::optional<SimpleBounds> ParseBoundsValue(Value value) {
    if (value.IsString()) return ParseBoundsText(StringText(value.datum));
    if (!value.IsNumber()) return std::nullopt;
    const int side = std::max<int>(FloatToInt16Clamped(value.AsNumber()), 1);
    return SimpleBounds(0, 0, side, side);
}

SimpleBounds ReadTypeBounds(IdArrayId hardVars) {
    SimpleBounds bounds = IconBounds();
    for (const auto& [name, value] : DecodeKeyedValues(IdArrayItems(hardVars))) {
        // Entries apply in list order, so `bounds` overwrites what `bound_x` and its like set
        // before it, and later ones refine it. A number for `bounds` has no further effect in
        // SetBoundsField, where its name matches no field.
        if (name == FixedName::kBounds) bounds = ParseBoundsValue(value).value_or(IconBounds());
        if (value.IsNumber()) SetBoundsField(bounds, name, value.AsNumber());
    }
    return bounds;
}

}  // namespace orvak::server
