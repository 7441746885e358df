/*
 * Turns changes of the view into offsets that shrink with time and are added up when the map is
 * drawn. `ViewMoved` compares the view before and after a change and loads `viewGlide`;
 * `GlideStep` measures the time passed in server ticks and runs `StepGlides`, which ends in
 * `GlideView`. That one steps the eye's pair, then the centre's pair, which may follow the eye's,
 * then the two remaining pairs, and at last lets the eye atom override the axes on which the view
 * follows it. The order matters: the centre aims at the eye's new offset and uses its step, and
 * the copied atom offset must already be this tick's.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "client/world/client_world.h"
#include "client/world/glides_math.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/direction.h"

// The view glides as atoms do: a move of the view's centre or of the eye's tile leaves an offset that shrinks to
// nothing over the following ticks, so that the map slides rather than jumps. Where the view follows the eye in
// pixels, it takes the eye atom's own glide, and so moves with it.

namespace orvak::client {

using namespace glide_math;

namespace {

int Sign(float value) {
    return (value > 0) - (value < 0);
}

// Two zeros agree, but a zero agrees with nothing else.
bool SameSign(float a, float b) {
    return Sign(a) == Sign(b);
}

/// Rounds a glide away from zero, so that a glide still under way counts as a whole pixel.
int RoundAway(float value) {
    // 0.2 becomes 1 and -3.1 becomes -4.
    return static_cast<int>(value < 0 ? std::floor(value) : std::ceil(value));
}

/// Steps one pair of a view glide towards 0, at most two limits long, faster when it lags; a pair at 0 stays there.
void StepPair(float& x, float& y, float step, float limitX, float limitY, float scaleLimitX, float scaleLimitY) {
    if (x == 0 && y == 0) return;
    if (std::abs(x) > 2 * scaleLimitX || std::abs(y) > 2 * scaleLimitY) ScaleToTwoLimits(x, y, limitX, limitY);
    step = CatchUp(x, y, step, scaleLimitX, scaleLimitY);
    // Measured along the longer axis, which moves by the full step while the other keeps the
    // proportion: 12, 6 with a step of 4 becomes 8, 4.
    const float distance = std::max(std::abs(x), std::abs(y));
    x = StepToward(x, step, distance);
    y = StepToward(y, step, distance);
}

}  // namespace

// The factor is the time since the last call in server ticks: 25 ms with a tick of 100 ms gives
// 0.25. A clock of 0 means there was no earlier call to measure from, and then, or without a tick
// length, `firstFactor` is used.
void ClientWorld::GlideStep(double nowMilliseconds, float serverTickMilliseconds, float firstFactor) {
    ViewGlide& glide = viewGlide;
    const bool timed = glide.clock != 0 && serverTickMilliseconds > 0;
    glide.factor = timed ? static_cast<float>((nowMilliseconds - glide.clock) / serverTickMilliseconds) : firstFactor;
    glide.clock = nowMilliseconds;
    StepGlides(glide.factor);
}

void ClientWorld::ResetGlideClock() {
    // The next `GlideStep` then uses its first factor, not the whole time since the last step.
    viewGlide.clock = 0;
}

// Works out where the eye wants the view: a tile, a glide, and the pixel centre of the eye's
// bounds. With `kNoEyeTarget`, or when the turf or atom cannot be found, the target is returned
// before any axis is marked valid. A turf gives a tile only, as it neither glides nor has a step
// offset.
EyeTarget ClientWorld::ComputeEyeTarget() {
    EyeTarget target;
    const ViewState& eye = view;
    if (eye.eyeMode & kNoEyeTarget) return target;
    if (eye.eye.kind == CidKind::kTurfIndex) {
        const std::optional<std::array<uint16_t, 3>> at = TileOfMapIndex(eye.eye.index);
        if (!at) return target;
        target.x = static_cast<int16_t>((*at)[0]);
        target.y = static_cast<int16_t>((*at)[1]);
    } else {
        const ClientMovable* atom = MovableOf(eye.eye);
        if (!atom) return target;
        target.x = static_cast<int16_t>(atom->x);
        target.y = static_cast<int16_t>(atom->y);
        // Bounds wider than a tile shift the centre by half the excess: a width of 64 on tiles of
        // 32, with a step offset of 4 and `boundX` 0, gives 16 + 4 = 20.
        target.pixelX = static_cast<int16_t>((atom->boundWidth - geometry.iconWidth) / 2 + atom->stepX + atom->boundX);
        target.pixelY =
            static_cast<int16_t>((atom->boundHeight - geometry.tileHeight) / 2 + atom->stepY + atom->boundY);
        target.glideX = atom->motion[0];
        target.glideY = atom->motion[1];
    }
    // The eye leads the view only along the axes on which the view follows it.
    target.valid = eye.eyeMode & (EyeTarget::kX | EyeTarget::kY);
    ClampEyeAxis(target.x, target.glideX, target.pixelX, 0, geometry.iconWidth, (target.valid & EyeTarget::kX) != 0);
    ClampEyeAxis(target.y, target.glideY, target.pixelY, 1, geometry.tileHeight, (target.valid & EyeTarget::kY) != 0);
    return target;
}

// Keeps the eye within the view's range on one axis, where `edgeLimit` holds the low ends first
// and the high ends two places on. `tile` and `glide` are changed in place, but only when the eye
// is out of range; the pixel centre serves just for the test.
void ClientWorld::ClampEyeAxis(int16_t& tile, float& glide, int16_t pixelCentre, int axis, uint16_t tileSize,
                               bool valid) const {
    if (!valid) return;
    const int low = view.edgeLimit[axis], high = view.edgeLimit[axis + 2];
    // The world's own adjustment of the view, which the clamp undoes; the client's pixel offset stays.
    const int shift = static_cast<int16_t>(view.viewShift[axis] - view.clientPixels[axis]);
    if (tile < low || tile > high) {
        // Outside its range the eye leaves the view where it is.
        tile = static_cast<int16_t>(axis == 0 ? view.centreX : view.centreY);
        glide = static_cast<float>(-shift);
        return;
    }
    // The range in pixels, from the low tile to the high one. For tiles 5 to 10 of size 32 it runs
    // from 160 to 320, so an eye on tile 5 with a pixel centre of -10 and no glide is at 150 and
    // is held at tile 5.
    const int origin = low * tileSize;
    const int extent = std::max(0, (high - low) * tileSize);
    const int pixel = pixelCentre + tile * tileSize + RoundAway(glide);
    if (pixel < origin) {
        tile = static_cast<int16_t>(low);
        glide = static_cast<float>(-shift);
    } else if (pixel > origin + extent) {
        tile = static_cast<int16_t>(high);
        glide = static_cast<float>(-shift);
    }
}

float ClientWorld::ViewGlideSize() const {
    return view.firstGlide != 0 ? view.firstGlide : view.fallbackGlide;
}

// Under pixel rules both limits are one glide size; otherwise they are the sides of a tile. `step`
// is passed by reference to `GlidePerspective`, which may raise it when the eye lags, and the
// centre then moves by the raised step. The other two pairs start again from the plain step and
// catch up on their own.
void ClientWorld::GlideView() {
    ViewGlide& glide = viewGlide;
    const bool pixelWorld = glideRules & kPixelRules;
    const float g = ViewGlideSize();
    const float gy = view.secondGlide != 0 ? view.secondGlide : g;
    const float limitX = pixelWorld ? gy : static_cast<float>(geometry.iconWidth);
    const float limitY = pixelWorld ? gy : static_cast<float>(geometry.tileHeight);
    const bool longGlide = (view.viewerFlags & static_cast<uint64_t>(AppearanceBit::kLongGlide)) != 0;
    float step = glide.factor * g;
    const EyeTarget target = ComputeEyeTarget();

    const bool eyeGlided = GlidePerspective(step, limitX, limitY, longGlide);
    GlideViewCentre(step, limitX, limitY, longGlide, eyeGlided, pixelWorld);
    if (glide.offsetX != 0 || glide.offsetY != 0) {
        StepPair(glide.offsetX, glide.offsetY, glide.factor * g, limitX, limitY, limitX, limitY);
        redraw = true;
    }
    if (glide.stepX != 0 || glide.stepY != 0) {
        StepPair(glide.stepX, glide.stepY, glide.factor * g, geometry.iconWidth, geometry.tileHeight, limitX, limitY);
        redraw = true;
    }
    // After the stepping, as it replaces the stepped values on the axes that the eye leads.
    SnapViewToEye(target);
    glide.lastTick = tick;
}

// Steps the eye's offset, at most once in a tick, and returns whether it did. True is also
// returned on the step that reaches 0, so that the centre is still stepped and drawn for it.
bool ClientWorld::GlidePerspective(float& step, float limitX, float limitY, bool longGlide) {
    ViewGlide& glide = viewGlide;
    if (glide.eyeX == 0 && glide.eyeY == 0) {
        // `settleTick` goes on being renewed for a while after the glide: one more call when it
        // ran out by itself, two when something else cleared it midway.
        if (glide.settleCountdown != 0) {
            glide.settleTick = tick;
            --glide.settleCountdown;
        }
        return false;
    }
    if (glide.lastTick == tick) return false;
    glide.lastTick = tick;
    if (std::abs(glide.eyeX) >= 2 * limitX || std::abs(glide.eyeY) >= 2 * limitY) {
        if (glideRules & kPixelRules) {
            ScaleToTwoLimits(glide.eyeX, glide.eyeY, limitX, limitY);
        } else {
            glide.eyeX = glide.eyeY = 0;
        }
    }
    step = CatchUp(glide.eyeX, glide.eyeY, step, limitX, limitY);
    const float distance = GlideDistance(glide.eyeX, glide.eyeY, longGlide);
    glide.eyeX = StepToward(glide.eyeX, step, distance);
    glide.eyeY = StepToward(glide.eyeY, step, distance);
    const bool settled = glide.eyeX == 0 && glide.eyeY == 0;
    glide.settleCountdown = settled ? 1 : 2;
    if (settled) glide.settleTick = tick;
    return true;
}

void ClientWorld::GlideViewCentre(float step, float limitX, float limitY, bool longGlide, bool eyeGlided,
                                  bool pixelWorld) {
    ViewGlide& glide = viewGlide;
    float targetX = 0, targetY = 0;
    const ClientMovable* player = GetMob(playerMob);
    // The centre may follow when the signs match on one axis at least, or when the eye and the
    // centre are known to move together.
    const bool agrees = SameSign(glide.eyeX, glide.viewX) || SameSign(glide.eyeY, glide.viewY) || glide.following;
    if (player && agrees && (view.firstGlide == 0 || view.firstGlide == GlideSizeOf(*player))) {
        // The view's centre keeps to the perspective centre's glide while the two stand on one tile.
        const auto follow = [&](float eye, float& own, float& target, uint16_t centre, uint16_t perspective) {
            // An eye at rest on this axis takes the centre's offset with it at once; otherwise the
            // eye's offset becomes the target. With the eye stepped from 32 to 28 and the centre
            // still at 32, the gap is 4, and a step of 4 lands the centre on 28 too.
            if (eye == 0) {
                own = 0;
            } else if (centre == perspective && (glide.following || SameSign(eye, own))) {
                target = eye;
            }
        };
        follow(glide.eyeX, glide.viewX, targetX, view.centreX, view.viewerX);
        follow(glide.eyeY, glide.viewY, targetY, view.centreY, view.viewerY);
    }
    float dx = glide.viewX - targetX, dy = glide.viewY - targetY;
    // Nothing left to move on either pair: returns before `redraw` is set, so that a resting view
    // causes no drawing.
    if (dx == 0 && dy == 0 && glide.eyeX == 0 && glide.eyeY == 0 && !eyeGlided) return;
    if (std::abs(glide.viewX) >= 2 * limitX || std::abs(glide.viewY) >= 2 * limitY) {
        if (pixelWorld) {
            ScaleToTwoLimits(glide.viewX, glide.viewY, limitX, limitY);
            // The gaps were taken before the offsets were shortened and would give a wrong
            // distance if kept.
            dx = glide.viewX - targetX;
            dy = glide.viewY - targetY;
        } else {
            glide.viewX = targetX;
            glide.viewY = targetY;
            dx = dy = 0;
        }
    }
    const float distance = GlideDistance(dx, dy, longGlide);
    glide.viewX = StepToward(glide.viewX, step, distance, targetX);
    glide.viewY = StepToward(glide.viewY, step, distance, targetY);
    if (glide.eyeX == 0 && glide.eyeY == 0 && glide.viewX == targetX && glide.viewY == targetY) {
        glide.settleTick = tick;
    }
    redraw = true;
}

void ClientWorld::SnapViewToEye(const EyeTarget& target) {
    ViewGlide& glide = viewGlide;
    const auto snap = [&](bool valid, int16_t tile, float targetGlide, uint16_t& centre, float& own, float& eye,
                          float& offset, float& step) {
        if (!valid) return;
        // Without this test, a view that follows a resting eye would ask for a redraw on each
        // tick.
        if (centre == static_cast<uint16_t>(tile) && own == targetGlide && eye == 0 && offset == 0 && step == 0) return;
        redraw = true;
        centre = static_cast<uint16_t>(tile);
        own = targetGlide;
        // `offset` would otherwise be added to the copied glide in `ViewDrawingOffset`, and the
        // view would leave the eye.
        eye = offset = step = 0;
    };
    snap((target.valid & EyeTarget::kX) != 0, target.x, target.glideX, view.centreX, glide.viewX, glide.eyeX,
         glide.offsetX, glide.stepX);
    snap((target.valid & EyeTarget::kY) != 0, target.y, target.glideY, view.centreY, glide.viewY, glide.eyeY,
         glide.offsetY, glide.stepY);
}

std::pair<int16_t, int16_t> ClientWorld::ViewDrawingOffset() const {
    if (view.centreX == kUnknownTile) return {0, 0};
    // The map is drawn shifted against the view's offset: -24 and 4 add up to -20 and give 20. The
    // sum is rounded once, not each part.
    return {static_cast<int16_t>(-RoundFloatToShort(viewGlide.viewX + viewGlide.offsetX)),
            static_cast<int16_t>(-RoundFloatToShort(viewGlide.viewY + viewGlide.offsetY))};
}

// Adds a move in tiles to one pair, the centre's or the eye's, as old minus new: from x 10 to 11
// with tiles 32 wide adds -32. Nothing is added when the viewer's flags turn movement animation
// off or when neither kind of gliding is on.
void ClientWorld::MoveViewGlide(float& glideX, float& glideY, int oldX, int oldY, int newX, int newY) {
    if (view.viewerFlags & static_cast<uint64_t>(AppearanceBit::kNoAnimateMovement)) return;
    const bool pixelWorld = glideRules & kPixelRules;
    if (!pixelWorld && !(glideRules & kTileGliding)) return;
    const float dx = static_cast<float>(oldX - newX), dy = static_cast<float>(oldY - newY);
    if (!pixelWorld && (glideX != 0 || glideY != 0)) {
        // A move on in the way of the glide under way drops what is left of it on that axis; a turn, other than
        // straight back, drops all of it.
        const uint8_t direction = DirectionBits(dx, dy), remaining = DirectionBits(glideX, glideY);
        if (direction & remaining) {
            if (direction & remaining & (kEastBit | kWestBit)) glideX = 0;
            if (direction & remaining & (kNorthBit | kSouthBit)) glideY = 0;
        } else if (direction != ReverseBits(remaining)) {
            glideX = glideY = 0;
        }
    }
    glideX += dx * geometry.iconWidth;
    glideY += dy * geometry.tileHeight;
    // In a tile world two tiles or more is a jump. A pixel world keeps the long offset here, and
    // the stepping shortens it.
    if (!pixelWorld &&
        (std::abs(glideX) >= 2.0f * geometry.iconWidth || std::abs(glideY) >= 2.0f * geometry.tileHeight)) {
        glideX = glideY = 0;
    }
}

// Expects `view` to hold the new values already and `before` the old ones. `glideSent` keeps the
// fallback size from being taken from the eye atom's appearance.
void ClientWorld::ViewMoved(const ViewBefore& before, bool eyeFollowsBoth, bool glideSent) {
    ViewGlide& glide = viewGlide;
    if (glideRules & kPixelRules) {
        // Only gathered here, so several changes add up until `TakePendingViewShift` judges their
        // sum.
        glide.pendingX +=
            static_cast<float>(static_cast<int16_t>(before.shiftX) - static_cast<int16_t>(view.viewShift[0]));
        glide.pendingY +=
            static_cast<float>(static_cast<int16_t>(before.shiftY) - static_cast<int16_t>(view.viewShift[1]));
    }
    const bool centreMoved = before.centreX != view.centreX || before.centreY != view.centreY;
    const bool eyeMoved = before.viewerX != view.viewerX || before.viewerY != view.viewerY;
    if ((centreMoved || eyeMoved) && !glideSent) {
        if (const ClientMovable* atom = MovableOf(view.eye)) {
            const ClientAppearance* look = appearances.Get(atom->appearance);
            // Under pixel rules an appearance without a glide size gives way to the fallback
            // appearance. If that has none either, the former `fallbackGlide` stays.
            if (look && (glideRules & kPixelRules) && look->glideSize == 0) {
                look = appearances.Get(atom->fallbackAppearance);
            }
            if (look && look->glideSize != 0) view.fallbackGlide = look->glideSize;
        }
    }
    // From an unknown place there is no distance to glide over, so the view starts at its new
    // centre.
    if (centreMoved && before.centreX != kUnknownTile) {
        MoveViewGlide(glide.viewX, glide.viewY, before.centreX, before.centreY, view.centreX, view.centreY);
    }
    if (eyeMoved) {
        if (before.viewerX != kUnknownTile && view.viewerX != kUnknownTile) {
            MoveViewGlide(glide.eyeX, glide.eyeY, before.viewerX, before.viewerY, view.viewerX, view.viewerY);
        }
        // Without `eyeFollowsBoth`, the eye must share the centre's tile both before and after the
        // move. The flag is worked out again only when the eye moves.
        glide.following = eyeFollowsBoth || (view.viewerX == view.centreX && view.viewerY == view.centreY &&
                                             before.viewerX == before.centreX && before.viewerY == before.centreY);
    }
    if (centreMoved || eyeMoved) redraw = true;
}

void ClientWorld::SetViewDirection(uint8_t direction) {
    view.direction = direction;
    view.facing = CardinalForDir(view.facing, direction);
    redraw = true;
}

bool ClientWorld::GetViewCentre(uint16_t& x, uint16_t& y) const {
    return KnownPosition(view.centreX, view.centreY, x, y);
}

bool ClientWorld::GetPerspectiveCentre(uint16_t& x, uint16_t& y) const {
    return KnownPosition(view.viewerX, view.viewerY, x, y);
}

bool ClientWorld::GetSightPosition(uint16_t& x, uint16_t& y) const {
    return KnownPosition(view.sightX, view.sightY, x, y);
}

// Only the x is compared with `kUnknownTile`. An unknown place comes out as 0, 0, so callers must
// go by the return value.
bool ClientWorld::KnownPosition(uint16_t atX, uint16_t atY, uint16_t& x, uint16_t& y) {
    const bool known = atX != kUnknownTile;
    x = known ? atX : 0;
    y = known ? atY : 0;
    return known;
}

// Stops the glide of every mob and obj, listed or not. The flags are cleared along with the list,
// since `AddGlidingAtom` turns away an atom whose flag is still set. Of the view's pairs only the
// centre's is cleared.
void ClientWorld::ResetMovableMotion() {
    const auto reset = [](ClientMovable& movable) {
        movable.motion[0] = movable.motion[1] = 0;
        movable.pendingGlide[0] = movable.pendingGlide[1] = 0;
        movable.glideActive = movable.onGlideList = false;
    };
    mobs.ForEach(reset);
    objs.ForEach(reset);
    gliding.clear();
    viewGlide.viewX = viewGlide.viewY = 0;
}

}  // namespace orvak::client
