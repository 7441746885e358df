#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "client/world/client_world.h"

// Glides: a movable that steps to another tile is drawn at its new tile plus an offset, in pixels, that shrinks to
// nothing over the following ticks. `StepGlide` makes the offset of a step; `StepGlides` runs each tick and shrinks
// the offsets of every movable on the gliding list.

namespace orvak::client {
namespace {

/// The direction bits of a move from `dx`, `dy` (old minus new).
enum DirectionBit : uint8_t { kNorthBit = 1, kSouthBit = 2, kEastBit = 4, kWestBit = 8 };

uint8_t DirectionBits(float dx, float dy) {
    return static_cast<uint8_t>((dx > 0 ? kWestBit : 0) | (dx < 0 ? kEastBit : 0) | (dy > 0 ? kSouthBit : 0) |
                                (dy < 0 ? kNorthBit : 0));
}

uint8_t ReverseBits(uint8_t bits) {
    return static_cast<uint8_t>((bits & kNorthBit) << 1 | (bits & kSouthBit) >> 1 | (bits & kEastBit) << 1 |
                                (bits & kWestBit) >> 1);
}

constexpr float kLeastGlide = 4.0f;
/// A glide shrinks by no less than this much within a tick when it has fallen behind.
constexpr float kCatchUpMargin = 0.0625f;
/// Closer than this to nothing, an offset is nothing.
constexpr float kSnap = 0.5f;

/// Moves an offset `delta` of a total distance `distance` by `step` towards 0.
float StepTowardZero(float offset, float step, float distance) {
    if (offset == 0 || distance == 0) return offset;
    const float moved = offset - step * offset / distance;
    if (offset > 0) return moved < kSnap ? 0 : moved;
    return moved > -kSnap ? 0 : moved;
}

}  // namespace

bool ClientWorld::StepGlide(ClientMovable& movable, uint16_t x, uint16_t y, uint16_t z) {
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    const bool wasOnMap = movable.OnMap() && movable.z == z;
    const float dx = wasOnMap ? static_cast<float>(movable.x) - x : 0;
    const float dy = wasOnMap ? static_cast<float>(movable.y) - y : 0;
    const uint32_t lastMove = movable.moveTick;
    bool glides = false;
    float* offsets = movable.motion;
    if (look && (look->flags & static_cast<uint64_t>(AppearanceBit::kNoAnimateMovement))) {
        // Only the place changes.
    } else if (glideRules & kPixelRules) {
        if (wasOnMap && (dx != 0 || dy != 0)) {
            offsets[0] += dx * geometry.iconWidth;
            offsets[1] += dy * geometry.tileHeight;
            glides = true;
        }
    } else if ((glideRules & kTileGliding) && wasOnMap && (dx != 0 || dy != 0)) {
        const float step = geometry.defaultStepSize;
        const uint8_t direction = DirectionBits(dx, dy);
        const bool syncs = look && look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kSyncSteps);
        float& size = movable.ownGlideSize;
        if (offsets[0] == 0 && offsets[1] == 0) {
            if (lastMove != 0 && size != 0) {
                size = step / (step / size + static_cast<float>(tick - lastMove));
                size = std::min(std::max(size, kLeastGlide), step / 2);
                if (size == std::floor(size) && static_cast<int>(size) % 2 == 1) size += 1;
            } else {
                size = kLeastGlide;
            }
        } else {
            const uint8_t remaining = DirectionBits(offsets[0], offsets[1]);
            if ((direction & remaining) != 0) {
                size = std::min(size + 2.0f, step / 2);
                if (!syncs) {
                    if (direction & remaining & (kEastBit | kWestBit)) offsets[0] = 0;
                    if (direction & remaining & (kNorthBit | kSouthBit)) offsets[1] = 0;
                }
            } else if (direction != ReverseBits(remaining) &&
                       (!look || look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kForwardSteps))) {
                offsets[0] = offsets[1] = 0;
            }
        }
        if (look && look->glideSize != 0) size = look->glideSize;
        offsets[0] += dx * geometry.iconWidth;
        offsets[1] += dy * geometry.tileHeight;
        const bool withinTwoTiles =
            std::abs(offsets[0]) < 2.0f * geometry.iconWidth && std::abs(offsets[1]) < 2.0f * geometry.tileHeight;
        if (!withinTwoTiles) {
            // A jump, not a step: it is drawn at its new tile at once.
            offsets[0] = offsets[1] = 0;
        } else if (offsets[0] != 0 || offsets[1] != 0) {
            movable.glideActive = true;
            movable.glideValue = static_cast<float>(clientTicksPer100ms);
            glides = true;
        }
        movable.glideDirection = direction;
    }
    MoveMovable(movable, x, y, z);
    if (!wasOnMap || dx != 0 || dy != 0) movable.moveTick = tick;
    if (glides) {
        // A SYNC_STEPS atom that starts to glide looks for the atom that it glides with before the next step.
        if (look && look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kSyncSteps)) relinkRequest = true;
        movable.linger = static_cast<float>(std::max<uint32_t>(clientTicksPer100ms, 1));
        AddGlidingAtom(movable.kind == MovableKind::kMob ? MakeMobCid(movable.index) : MakeObjCid(movable.index));
    }
    return glides;
}

void ClientWorld::AddGlidingAtom(Cid atom) {
    ClientMovable* movable = GetMovable(atom.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, atom.index);
    if (!movable || std::exchange(movable->onGlideList, true)) return;
    gliding.push_back(atom);
}

float ClientWorld::GlideSizeOf(const ClientMovable& movable) const {
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    if (look && look->glideSize != 0) return look->glideSize;
    return movable.ownGlideSize != 0 ? movable.ownGlideSize : kLeastGlide;
}

float ClientWorld::GlideStepLimit(const ClientMovable& movable) const {
    if (!(glideRules & kPixelRules)) return GlideSizeOf(movable);
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    const bool tileMover = (glideRules & kTileMovement) || (look && (look->AppearanceFlags() & kTileMoverFlag));
    if (!tileMover && movable.glideSize > 0) return movable.glideSize;
    return std::max(geometry.iconWidth, geometry.tileHeight);
}

bool ClientWorld::GlideMovable(ClientMovable& movable, float serverTicks, int depth) {
    const bool pixelWorld = glideRules & kPixelRules;
    float size = GlideSizeOf(movable);
    float limitX = geometry.iconWidth, limitY = geometry.tileHeight;
    if (pixelWorld) {
        limitX = limitY = GlideStepLimit(movable);
        if (glideRules & kTileGliding) size = limitX;
    }
    if (limitX <= 0 || limitY <= 0) return false;
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    float dx = movable.motion[0], dy = movable.motion[1];
    if (look && look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kSyncSteps)) {
        ClientMovable* leader = MovableOf(movable.leader);
        if (!leader || (!movable.leaderValid && !LeaderStillAdjacent(movable))) {
            SetLeader(movable, FindLeader(MovableCid(movable), movable));
            leader = MovableOf(movable.leader);
        }
        if (leader && depth > 0) {
            // It keeps its place beside its leader, which glides first.
            if (std::exchange(leader->lastGlideTick, tick) != tick) GlideMovable(*leader, serverTicks, depth - 1);
            float size = 0;
            if (OffsetsFromLeader(movable, dx, dy, size)) {
                movable.ownGlideSize = size;
                movable.motion[0] = dx;
                movable.motion[1] = dy;
                return true;
            }
        }
        // Without a leader to glide with, it stays within a tile.
        if (std::abs(dx) > limitX) dx = dx > 0 ? limitX : -limitX;
        if (std::abs(dy) > limitY) dy = dy > 0 ? limitY : -limitY;
    } else if (std::abs(dx) >= 2 * limitX || std::abs(dy) >= 2 * limitY) {
        // No glide over two tiles or more: a jump, which a pixel world shortens to two tiles.
        if (pixelWorld) {
            const float scale = 0.5f * std::max(std::abs(dx) / limitX, std::abs(dy) / limitY);
            dx /= scale;
            dy /= scale;
        } else {
            dx = dy = 0;
        }
    }
    float step = serverTicks * size;
    if (std::abs(dx) >= step + limitX || std::abs(dy) >= step + limitY) {
        step *= std::max(std::abs(dx) / limitX, std::abs(dy) / limitY) + kCatchUpMargin;
    }
    const bool longGlide = look && (look->flags & static_cast<uint64_t>(AppearanceBit::kLongGlide));
    float distance = longGlide ? std::max(std::abs(dx), std::abs(dy)) : std::hypot(dx, dy);
    if (longGlide && distance == 0) distance = 1;
    movable.motion[0] = StepTowardZero(dx, step, distance);
    movable.motion[1] = StepTowardZero(dy, step, distance);
    if (movable.motion[0] != 0 || movable.motion[1] != 0) return true;
    if (!movable.glideActive) return false;
    movable.linger -= serverTicks;
    return movable.linger >= 0;
}

void ClientWorld::StepGlides(float serverTicks) {
    if (std::exchange(relinkRequest, false)) ResolveSyncLeaders();
    if (gliding.empty()) return;
    redraw = true;
    for (size_t at = gliding.size(); at-- > 0;) {
        const Cid atom = gliding[at];
        ClientMovable* movable =
            GetMovable(atom.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, atom.index);
        if (movable && std::exchange(movable->lastGlideTick, tick) == tick) continue;
        if (movable && GlideMovable(*movable, serverTicks)) continue;
        if (movable) movable->glideActive = movable->onGlideList = false;
        gliding.erase(gliding.begin() + static_cast<ptrdiff_t>(at));
    }
}

}  // namespace orvak::client
