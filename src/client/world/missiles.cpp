/*
 * Keeps the flying missiles in one list of optional slots and moves them. A new missile takes the
 * first empty slot and starts on its source tile; each step then aims it at where its target is
 * now, turns it, moves it and empties the slot once it is done. Positions are in fractions of
 * tiles, while direction and distance are worked out in pixels from the icon size.
 */
#include "client/world/client_world.h"

#include <algorithm>
#include <cmath>

#include "client/world/cid_queries.h"
#include "world_format/values/direction.h"

// Missiles: what the world throws from a tile at a target. They fly on the client alone, a tile at a time or at the
// glide size of their appearance, and are gone on arrival or when they leave the window.

namespace orvak::client {

namespace {

/// Missiles are counted in 16 bits.
constexpr size_t kMostMissiles = 0xFFFF;

uint8_t DirectionOf(int dx, int dy) {
    // The ratio of dx to dy in percent picks one axis, so the result is never a diagonal: dx 3 and
    // dy 4 give 75 and so east, dx 1 and dy 3 give 33 and so north. With dy at 0 there is no
    // division.
    const int p = dy != 0 ? std::abs(dx * 100 / dy) : (dx != 0 ? 100 : 0);
    uint8_t dir = 0;
    if (dx > 0 && p >= 51) dir = kEast;
    if (dx < 0 && p > 50) dir = kWest;
    if (dy > 0 && p < 50) dir |= kNorth;
    if (dy < 0 && p < 50) dir |= kSouth;
    return dir;
}

void TurnMissile(ClientMissile& missile, uint8_t dir) {
    missile.dir = dir;
    missile.derivedDir = CardinalForDir(missile.derivedDir, dir);
}

/// Moves `position` towards `target` by `step`, stopping on it.
float Approach(float position, float target, float step) {
    const float next = position + step;
    // The sign of the step tells which side lies past the target: 4.75 towards 5 by 0.5 gives
    // 5.25, which is cut to 5. Landing on the exact value lets `StepMissiles` test arrival against
    // zero.
    return (step > 0 && next > target) || (step < 0 && next < target) ? target : next;
}

}  // namespace

ClientMissile* ClientWorld::CreateMissile(uint32_t appearance, uint16_t x, uint16_t y, Cid target, uint16_t endX,
                                          uint16_t endY) {
    auto slot = std::ranges::find_if(missiles, [](const auto& missile) { return !missile.has_value(); });
    if (slot == missiles.end()) {
        if (missiles.size() >= kMostMissiles) return nullptr;
        slot = missiles.insert(missiles.end(), std::nullopt);
    }
    // The end tile passed in serves only when the target has no coordinates of its own.
    if (const std::optional<CidCoords> at = GetCidCoords(*this, target)) {
        endX = at->x;
        endY = at->y;
    }
    ClientMissile& missile = slot->emplace();
    missile.target = target;
    missile.appearance = appearance;
    missile.x = x;
    missile.y = y;
    missile.targetX = static_cast<int16_t>(endX);
    missile.targetY = static_cast<int16_t>(endY);
    missile.createdTick = tick;
    missile.createdTime = time;
    const uint8_t dir = DirectionOf(static_cast<int8_t>(endX - x), static_cast<int8_t>(endY - y));
    if (dir != 0) TurnMissile(missile, dir);
    ReferenceAppearance(appearance);
    redraw = true;
    return &missile;
}

size_t ClientWorld::MissileCount() const {
    return static_cast<size_t>(
        std::ranges::count_if(missiles, [](const auto& missile) { return missile.has_value(); }));
}

void ClientWorld::StepMissiles() {
    const float width = geometry.iconWidth, height = geometry.iconHeight;
    for (std::optional<ClientMissile>& slot : missiles) {
        if (!slot) continue;
        ClientMissile& missile = *slot;
        redraw = true;
        if (!missile.target.IsNull()) {
            if (const std::optional<CidCoords> at = GetCidCoords(*this, missile.target)) {
                missile.targetX = static_cast<int16_t>(at->x);
                missile.targetY = static_cast<int16_t>(at->y);
            }
        }
        float dx = (missile.targetX - missile.x) * width, dy = (missile.targetY - missile.y) * height;
        // Tested before the move, so that `distance` below is never zero.
        if (dx == 0 && dy == 0) {
            slot.reset();
            continue;
        }
        const ClientAppearance* look = appearances.Get(missile.appearance);
        const bool longGlide = look && (look->flags & static_cast<uint64_t>(AppearanceBit::kLongGlide));
        // Divided by the longer side, a diagonal flight makes a full step on both axes; by the
        // true length each gets about 0.71.
        const float distance = longGlide ? std::max(std::abs(dx), std::abs(dy)) : std::hypot(dx, dy);
        dx /= distance;
        dy /= distance;
        uint8_t dir = dx > 0.5f ? kEast : dx < -0.5f ? kWest : 0;
        if (dy > 0.5f) dir |= kNorth;
        if (dy < -0.5f) dir |= kSouth;
        if (dir != 0) TurnMissile(missile, dir);
        const float glide = look ? look->glideSize : 0;
        // A glide size is in pixels: 8 on icons 32 wide moves 0.25 of a tile straight east.
        const float stepX = glide != 0 ? dx * glide / width : dx, stepY = glide != 0 ? dy * glide / height : dy;
        missile.x = Approach(missile.x, missile.targetX, stepX);
        missile.y = Approach(missile.y, missile.targetY, stepY);
        const bool outside = missile.x < window.originX || missile.y < window.originY ||
                             missile.x > window.originX + window.width || missile.y > window.originY + window.height;
        if (outside) slot.reset();
    }
}

}  // namespace orvak::client
