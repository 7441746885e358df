/*
 * Converts between direction bits, offsets and turfs, and picks directions by turning or by
 * chance. `UnitStep` and `DirOfOffset` are the two basic conversions, on which stepping and
 * direction finding rest. `TurnDir` does the circular arithmetic that `PathDirOrder` builds upon.
 */
#include "server/builtins/movement/directions.h"

#include <algorithm>

#include "server/builtins/script_random.h"
#include "server/model/map/locations.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

// Counter-clockwise from east. `TurnDir` counts places in this array, so the order matters.
constexpr std::array kCompass{kEast, kNortheast, kNorth, kNorthwest, kWest, kSouthwest, kSouth, kSoutheast};
constexpr int kCompassPoints = kCompass.size();

int Along(uint8_t dir, uint8_t forward, uint8_t back) {
    // Opposite bits cancel out to 0.
    return ((dir & forward) != 0) - ((dir & back) != 0);
}

/// 1 when the second of two stretches lies wholly after the first, -1 when wholly before it.
int SideOf(float offset, float firstLength, float secondLength) {
    // For two lengths of 32, an offset of 32 gives 1, 31 gives 0 and -32 gives -1, so boxes that
    // just touch already count as apart.
    return (offset >= firstLength) - (-offset >= secondLength);
}

}  // namespace

PixelShift UnitStep(uint8_t dir) {
    return {Along(dir, kEast, kWest), Along(dir, kNorth, kSouth)};
}

uint8_t DirOfOffset(int x, int y) {
    return static_cast<uint8_t>((x > 0 ? kEast : 0) | (x < 0 ? kWest : 0) | (y > 0 ? kNorth : 0) |
                                (y < 0 ? kSouth : 0));
}

uint8_t GetDirTurfs(Value from, Value to) {
    const std::optional<TurfPoint> start = TurfValueToXYZ(from);
    const std::optional<TurfPoint> end = TurfValueToXYZ(to);
    return start && end ? DirOfOffset(end->x - start->x, end->y - start->y) : kSouth;
}

uint8_t GetDirBetween(Value from, Value to) {
    // An atom on the tile grid is judged by its turf, not by its own box.
    const auto boxOf = [](Value atom) { return PlacedBox::Of(IsPixelMover(atom) ? atom : GetValueTurf(atom)); };
    const std::optional<PlacedBox> start = boxOf(from);
    const std::optional<PlacedBox> end = boxOf(to);
    if (!start || !end) return 0;
    if (start->tile.z != end->tile.z && (IsPixelMover(from) || IsPixelMover(to))) return 0;
    const PixelVector offset = start->OffsetTo(*end);
    return DirOfOffset(SideOf(offset.x, start->size.x, end->size.x), SideOf(offset.y, start->size.y, end->size.y));
}

Value StepTurf(Value turf, uint8_t dir) {
    return StepTurf3D(turf, dir & ~(kUp | kDown));
}

Value StepTurf3D(Value turf, uint8_t dir) {
    const std::optional<TurfPoint> at = TurfValueToXYZ(turf);
    const PixelShift step = UnitStep(dir);
    return at ? GetTurfAt({at->x + step.x, at->y + step.y, at->z + Along(dir, kUp, kDown)}) : kNullValue;
}

uint8_t TurnDir(uint8_t dir, int eighths) {
    const auto found = std::ranges::find(kCompass, dir);
    if (found == kCompass.end()) return RandomDir();
    // The remainder of a negative turn is negative in C++, so a full circle is added first. Three
    // eighths clockwise from east is 0 + 8 - 3 = 5, southwest.
    return kCompass[static_cast<size_t>(found - kCompass.begin() + kCompassPoints + eighths % kCompassPoints) %
                    kCompass.size()];
}

uint8_t RandomDir() {
    return kCompass[RandomWord() % kCompass.size()];
}

std::array<uint8_t, 8> PathDirOrder(uint8_t first) {
    // Turning by 0 swaps an invalid direction for a random one, once, so that the whole order is
    // built around the same start.
    first = TurnDir(first, 0);
    std::array<uint8_t, 8> order{first};
    auto next = order.begin() + 1;
    // One random word serves all three pairs: bits 1 to 3 decide which side comes first at 45, 90
    // and 135 degrees.
    const uint16_t chance = RandomWord();
    for (int eighths = 1; eighths < kCompassPoints / 2; ++eighths) {
        const int turn = (chance >> eighths & 1) ? eighths : -eighths;
        *next++ = TurnDir(first, turn);
        *next++ = TurnDir(first, -turn);
    }
    *next = TurnDir(first, kCompassPoints / 2);
    return order;
}

bool IsPixelMover(Value atom) {
    const Movable* movable = GetMovable(atom);
    return movable && movable->IsOnTurf() && UsesPixelMovement(*movable);
}

}  // namespace orvak::server
