/*
 * Lets an atom's picture trail behind its real place and catch up over the ticks that follow. A
 * step adds the old place minus the new one, in pixels, to `motion` and lists the atom in
 * `gliding`; the tick shrinks `motion` and unlists the atom once it has arrived and its linger
 * time is used up. `ReconcileGlides` walks the same list to fold in pending pixel moves or to drop
 * glides that went too far. `glideRules` picks pixel rules or tile gliding, and with neither a
 * step starts no glide. `onGlideList` has to change together with the list, and `lastGlideTick`
 * keeps an atom from being stepped twice in a tick, on its own or as a leader.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "client/world/client_world.h"
#include "client/world/glides_math.h"

// Glides: a movable that steps to another tile is drawn at its new tile plus an offset, in pixels, that shrinks to
// nothing over the following ticks. `StepGlide` makes the offset of a step; `StepGlides` runs each tick and shrinks
// the offsets of every movable on the gliding list.

namespace orvak::client {

using namespace glide_math;

namespace {

// Pixels per server tick: the floor of a size worked out from the pace of steps, and the size of
// an atom that has none.
constexpr float kLeastGlide = 4.0f;

}  // namespace

// Returns whether the step left an offset to shrink. The differences are old minus new, so a step
// from x 5 to 6 with tiles 32 wide gives -32: the atom is drawn where it came from. They must be
// taken before `MoveMovable` overwrites the place. An atom that comes from off the map or from
// another level has no differences and so does not glide.
bool ClientWorld::StepGlide(ClientMovable& movable, uint16_t x, uint16_t y, uint16_t z) {
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    const bool wasOnMap = movable.OnMap() && movable.z == z;
    const float dx = wasOnMap ? static_cast<float>(movable.x) - x : 0;
    const float dy = wasOnMap ? static_cast<float>(movable.y) - y : 0;
    const uint32_t lastMove = movable.moveTick;
    // Where it stood before this message, for the end of the message to judge the move by.
    movable.reconciledX = movable.x;
    movable.reconciledY = movable.y;
    movable.previousStepX = movable.stepX;
    movable.previousStepY = movable.stepY;
    bool glides = false;
    float* offsets = movable.motion;
    if (look && (look->flags & static_cast<uint64_t>(AppearanceBit::kNoAnimateMovement))) {
        // Only the place changes.
    } else if (glideRules & kPixelRules) {
        // No length check here: an offset that grows too long is shortened when `GlideMovable`
        // steps it.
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
                // The slower the atom has been stepping, the smaller the size, so that the glide
                // fills the time between steps. With a step of 32, a size of 16 and 2 ticks since
                // the last move, this gives 32 / (2 + 2) = 8. The result is held between 4 and
                // half a step, and an odd whole size goes up by one, 5 to 6.
                size = step / (step / size + static_cast<float>(tick - lastMove));
                size = std::min(std::max(size, kLeastGlide), step / 2);
                if (size == std::floor(size) && static_cast<int>(size) % 2 == 1) size += 1;
            } else {
                size = kLeastGlide;
            }
        } else {
            const uint8_t remaining = DirectionBits(offsets[0], offsets[1]);
            // Another step the same way before the last glide ended: the atom speeds up by 2, to
            // half a step at most, and drops what is left on the shared axis so that the lag does
            // not pile up. SYNC_STEPS atoms keep the rest. A step straight back keeps it too: -20
            // left of a step east plus 32 for the step west leaves 12.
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
        // `size` refers to `ownGlideSize`, so a size set by the appearance replaces the stored one
        // as well.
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
            movable.glideValue = static_cast<float>(serverTicksPer100ms);
            glides = true;
        }
        movable.glideDirection = direction;
    }
    MoveMovable(movable, x, y, z);
    // Set after `lastMove` was read above, which needs the tick of the move before this one.
    // Coming onto the map counts as a move.
    if (!wasOnMap || dx != 0 || dy != 0) movable.moveTick = tick;
    if (glides) {
        // A SYNC_STEPS atom that starts to glide looks for the atom that it glides with before the next step.
        if (look && look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kSyncSteps)) relinkRequest = true;
        // At least 1, so that the atom is still drawn as moving on the tick it arrives.
        movable.linger = static_cast<float>(std::max<uint32_t>(serverTicksPer100ms, 1));
        AddGlidingAtom(movable.kind == MovableKind::kMob ? MakeMobCid(movable.index) : MakeObjCid(movable.index));
    }
    return glides;
}

void ClientWorld::AddGlidingAtom(Cid atom) {
    ClientMovable* movable = GetMovable(atom.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, atom.index);
    // The flag keeps an atom from being listed twice. Whoever takes an entry off the list must
    // clear it, or the atom could not be listed again.
    if (!movable || std::exchange(movable->onGlideList, true)) return;
    gliding.push_back(atom);
}

float ClientWorld::GlideSizeOf(const ClientMovable& movable) const {
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    if (look && look->glideSize != 0) return look->glideSize;
    return movable.ownGlideSize != 0 ? movable.ownGlideSize : kLeastGlide;
}

// The length that counts as one step when a glide is judged too long or lagging. Under pixel rules
// that is the atom's own `glideSize`, or the larger side of a tile for atoms that move by tiles or
// have no positive size.
float ClientWorld::GlideStepLimit(const ClientMovable& movable) const {
    if (!(glideRules & kPixelRules)) return GlideSizeOf(movable);
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    const bool tileMover = (glideRules & kTileMovement) || (look && (look->AppearanceFlags() & kTileMoverFlag));
    if (!tileMover && movable.glideSize > 0) return movable.glideSize;
    return std::max(geometry.iconWidth, geometry.tileHeight);
}

// Shrinks the offset by one tick's worth; false tells `StepGlides` to take the atom off the list.
// `serverTicks` may be a fraction, as the step is that many times the size. `depth` bounds how far
// a chain of leaders is followed, so leaders that lead each other cannot recurse without end.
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
    bool limited = false;
    if (look && look->AnimateMovement() == static_cast<uint8_t>(AnimateMovement::kSyncSteps)) {
        ClientMovable* leader = MovableOf(movable.leader);
        // A leader is looked for again when there is none, or when the link is not marked valid
        // and the two no longer stand side by side.
        if (!leader || (!movable.leaderValid && !LeaderStillAdjacent(movable))) {
            SetLeader(movable, FindLeader(MovableCid(movable), movable));
            leader = MovableOf(movable.leader);
        }
        if (leader && depth > 0) {
            // It keeps its place beside its leader, which glides first; a leader whose glide is over leaves it to
            // end its own.
            const bool leaderGlides =
                std::exchange(leader->lastGlideTick, tick) == tick || GlideMovable(*leader, serverTicks, depth - 1);
            // Separate from the outer `size`, which stays the atom's own for the step below when
            // the leader yields no offsets.
            float size = 0;
            if (leaderGlides && OffsetsFromLeader(movable, dx, dy, size)) {
                movable.ownGlideSize = size;
                movable.motion[0] = dx;
                movable.motion[1] = dy;
                return StillGliding(movable, serverTicks);
            }
        }
        if (!leader) {
            // Without a leader to glide with, it stays within a tile.
            if (std::abs(dx) > limitX) dx = dx > 0 ? limitX : -limitX;
            if (std::abs(dy) > limitY) dy = dy > 0 ? limitY : -limitY;
            limited = true;
        }
    }
    if (!limited && (std::abs(dx) >= 2 * limitX || std::abs(dy) >= 2 * limitY)) {
        // No glide over two tiles or more: a jump, which a pixel world shortens to two tiles.
        if (pixelWorld) {
            // Both axes shrink by one factor, which keeps the direction: with limits of 32, an
            // offset of 128, 32 becomes 64, 16.
            ScaleToTwoLimits(dx, dy, limitX, limitY);
        } else {
            dx = dy = 0;
        }
    }
    // An offset a full limit or more beyond the step is taken faster. With a limit of 32 and a
    // step of 4, an offset of 40 gives 4 * (40 / 32 + 0.0625) = 5.25.
    const float step = CatchUp(dx, dy, serverTicks * size, limitX, limitY);
    const bool longGlide = look && (look->flags & static_cast<uint64_t>(AppearanceBit::kLongGlide));
    // An offset of 30, 40 has length 50, so a step of 5 takes 3 and 4 off the axes; a long glide
    // measures 40 and takes 3.75 and 5.
    float distance = GlideDistance(dx, dy, longGlide);
    if (longGlide && distance == 0) distance = 1;
    movable.motion[0] = StepToward(dx, step, distance);
    movable.motion[1] = StepToward(dy, step, distance);
    return StillGliding(movable, serverTicks);
}

bool ClientWorld::StillGliding(ClientMovable& movable, float serverTicks) {
    if (movable.motion[0] != 0 || movable.motion[1] != 0) return true;
    // Arrived: it is drawn moving a little longer, unless its glide was already over.
    if (!movable.glideActive) return false;
    // With a linger of 1 and whole ticks, the tick of arrival brings it to 0 and keeps the atom
    // listed; the next brings it to -1 and ends it.
    movable.linger -= serverTicks;
    return movable.linger >= 0;
}

void ClientWorld::StepGlides(float serverTicks) {
    if (std::exchange(relinkRequest, false)) ResolveSyncLeaders();
    viewGlide.factor = serverTicks;
    // Set before the loop, so that the tick on which the last glide ends is drawn too.
    if (!gliding.empty()) redraw = true;
    // Runs backwards because erasing an entry shifts only those after it, which have been handled.
    for (size_t at = gliding.size(); at-- > 0;) {
        const Cid atom = gliding[at];
        ClientMovable* movable =
            GetMovable(atom.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj, atom.index);
        // Already stepped this tick as the leader of another atom. If its glide ended there, it
        // stays listed until a later tick finds it at rest.
        if (movable && std::exchange(movable->lastGlideTick, tick) == tick) continue;
        if (movable && GlideMovable(*movable, serverTicks)) continue;
        if (movable) movable->glideActive = movable->onGlideList = false;
        gliding.erase(gliding.begin() + static_cast<ptrdiff_t>(at));
    }
    // Last, because the view may copy the eye atom's offset and needs the one just stepped.
    GlideView();
}

// Judges each listed glide by how far the atom went since the last reconciled place, then makes
// the current place the new base for the next call. An entry whose atom is gone is left for
// `StepGlides` to erase.
void ClientWorld::ReconcileGlides() {
    const bool pixelWorld = glideRules & kPixelRules;
    for (size_t at = gliding.size(); at-- > 0;) {
        ClientMovable* movable = MovableOf(gliding[at]);
        if (!movable) continue;
        const bool keeps = pixelWorld ? TakePendingGlide(*movable) : KeepsTileGlide(*movable);
        movable->reconciledX = movable->x;
        movable->reconciledY = movable->y;
        movable->previousStepX = movable->stepX;
        movable->previousStepY = movable->stepY;
        if (keeps) continue;
        movable->glideActive = movable->onGlideList = false;
        gliding.erase(gliding.begin() + static_cast<ptrdiff_t>(at));
    }
    if (pixelWorld) TakePendingViewShift();
}

bool ClientWorld::TakePendingGlide(ClientMovable& movable) {
    const ClientAppearance* look = appearances.Get(ShownAppearance(movable));
    // In floating point throughout: a world may send any glide size, and steps of any length.
    const float stepSize = std::floor(std::fabs(movable.glideSize));
    const bool byTiles =
        stepSize == 0 || (glideRules & kTileMovement) || (look && (look->AppearanceFlags() & kTileMoverFlag));
    const float limitX = byTiles ? 2.0F * static_cast<float>(geometry.iconWidth) : 2 * stepSize + 1;
    const float limitY = byTiles ? 2.0F * static_cast<float>(geometry.tileHeight) : 2 * stepSize + 1;
    float(&pending)[2] = movable.pendingGlide;
    const bool stayed = movable.OnMap() && movable.reconciledX != kNotOnMap;
    // The fraction is cut off before the comparison: with a step size of 8 the limit is 17, so
    // 16.9 still passes and 17 does not.
    if (stayed && std::fabs(std::trunc(pending[0])) < limitX && std::fabs(std::trunc(pending[1])) < limitY) {
        if (pending[0] != 0 || pending[1] != 0) {
            movable.linger = static_cast<float>(std::max<uint32_t>(serverTicksPer100ms, 1));
            movable.glideActive = true;
        }
        movable.motion[0] += pending[0];
        movable.motion[1] += pending[1];
        // Cleared once added, or the next call would add the same move again.
        pending[0] = pending[1] = 0;
        return true;
    }
    // It came from nowhere or moved further than it could step: it is drawn where it is at once.
    movable.motion[0] = movable.motion[1] = pending[0] = pending[1] = 0;
    return false;
}

bool ClientWorld::KeepsTileGlide(ClientMovable& movable) {
    const bool offGrid = movable.motionFlags.Has(MotionFlag::kBoundsOffGrid) ||
                         movable.motionFlags.Has(MotionFlag::kStepOffGrid) ||
                         movable.motionFlags.Has(MotionFlag::kStepWasOffGrid);
    if ((glideRules & (kTileGliding | kPixelRules)) != 0 && !offGrid) return true;
    // Off the grid, steps are the world's pixel moves, which a tile world draws without a glide.
    movable.motion[0] = movable.motion[1] = 0;
    if (!movable.OnMap() || movable.reconciledX == kNotOnMap) return false;
    const int most = 2 * static_cast<int>(movable.glideSize);
    // The distance in pixels, counting the offset within the tile. With tiles 32 wide, going from
    // x 5 with a step offset of 28 to x 6 with 0 is 32 - 28 + 0 = 4. Up to twice `glideSize` on
    // both axes, the atom stays listed with no offset, and `StillGliding` decides when it ends.
    const int movedX = (movable.x - movable.reconciledX) * geometry.iconWidth - movable.previousStepX + movable.stepX;
    const int movedY = (movable.y - movable.reconciledY) * geometry.tileHeight - movable.previousStepY + movable.stepY;
    return std::abs(movedX) <= most && std::abs(movedY) <= most;
}

void ClientWorld::TakePendingViewShift() {
    ViewGlide& glide = viewGlide;
    float most = view.secondGlide != 0 ? view.secondGlide : view.firstGlide;
    if (most == 0) most = view.fallbackGlide;
    // Only a shift of up to two glide sizes on both axes slides; a longer one on either axis drops
    // the whole offset, so the view jumps. The pending shift is used up in both cases.
    if (std::abs(glide.pendingX) <= 2 * most && std::abs(glide.pendingY) <= 2 * most) {
        glide.offsetX += glide.pendingX;
        glide.offsetY += glide.pendingY;
    } else {
        glide.offsetX = glide.offsetY = 0;
    }
    glide.pendingX = glide.pendingY = glide.stepX = glide.stepY = 0;
}

}  // namespace orvak::client
