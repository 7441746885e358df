#pragma once

#include <cstdint>

#include "client/commands/command_queue.h"
#include "client/commands/command_tables.h"

namespace orvak::client {

class ZalkClientCore;

/// Direction bits: 1 north, 2 south, 4 east, 8 west, and their sums for the diagonals; 0 is the centre.
enum class Direction : uint8_t {
    kCenter = 0,
    kNorth = 1,
    kSouth = 2,
    kEast = 4,
    kWest = 8,
    kNortheast = 5,
    kSoutheast = 6,
    kNorthwest = 9,
    kSouthwest = 10,
};

/// The console line that moves in a direction, or null for bits that name none.
const char* MoveLine(uint8_t direction);

/// The direction of a move as the player sees it, turned by the way the map is viewed.
uint8_t TurnByView(uint8_t direction, uint8_t viewDirection);

/// The command of a move verb (".north" to ".center").
void FillMoveCommand(ZalkClientCore& client, BuiltinVerb verb, CommandHeader& header);

}  // namespace orvak::client
