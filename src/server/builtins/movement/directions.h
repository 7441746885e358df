#pragma once

#include <array>
#include <cstdint>

#include "server/builtins/movement/placed_box.h"
#include "world_format/values/direction.h"

namespace orvak::server {

/// -1, 0 or 1 along each axis.
PixelShift UnitStep(uint8_t dir);
uint8_t DirOfOffset(int x, int y);

/// South when either is no turf. Levels are not compared.
uint8_t GetDirTurfs(Value from, Value to);

/// `get_dir()`: 0 unless both are on the map. Pixel movers go by the sides on which their boxes are apart.
uint8_t GetDirBetween(Value from, Value to);

/// Null beyond the map, and for what is no turf. `StepTurf` stays on its level.
Value StepTurf(Value turf, uint8_t dir);
Value StepTurf3D(Value turf, uint8_t dir);

/// Counter-clockwise, by eighths of a circle. What is none of the eight directions gives a random one.
uint8_t TurnDir(uint8_t dir, int eighths);
uint8_t RandomDir();

/// All eight, the nearest to `first` first. Chance decides between two that are as near.
std::array<uint8_t, 8> PathDirOrder(uint8_t first);

/// Whether it is an obj or mob off the tile grid.
bool IsPixelMover(Value atom);

}  // namespace orvak::server
