/*
 * Translates between direction bits, console lines and move commands. For a move verb,
 * FillMoveCommand looks up the direction by the verb's place in the list, turns it by the
 * session's view direction and writes it as the header's id. MoveLine goes from direction bits to
 * the console line and does not turn them.
 */
#include "client/commands/movement.h"

#include <array>

#include "client/zalk_client_core.h"

namespace orvak::client {
namespace {

// The two codes differ by the console's walk setting; the direction travels in the id.
constexpr uint16_t kStepCode = 0;
constexpr uint16_t kWalkCode = 1;

struct MoveLineRow {
    Direction direction;
    const char* line;
};

constexpr MoveLineRow kMoveLines[] = {
    {Direction::kCenter, ".center"}, {Direction::kNorth, ".north"},         {Direction::kSouth, ".south"},
    {Direction::kEast, ".east"},     {Direction::kNortheast, ".northeast"}, {Direction::kSoutheast, ".southeast"},
    {Direction::kWest, ".west"},     {Direction::kNorthwest, ".northwest"}, {Direction::kSouthwest, ".southwest"},
};

/// The direction of each move verb, from ".north" on.
constexpr Direction kVerbDirections[] = {
    Direction::kNorth,     Direction::kSouth,     Direction::kEast,      Direction::kWest,   Direction::kNortheast,
    Direction::kNorthwest, Direction::kSoutheast, Direction::kSouthwest, Direction::kCenter,
};

/// What each of the eight directions becomes when the map is seen from a side: east turns north to east, west turns
/// north to west, south turns every direction around.
struct Turn {
    // The direction before the turn, used as the key; a direction appears in one row at most.
    Direction from;
    Direction toWhenSouth;
    Direction toWhenEast;
    Direction toWhenWest;
};

// The centre has no row because no turn changes it. An east view is a quarter turn clockwise and a
// west view one the other way, so applying both gives back the first direction.
constexpr Turn kTurns[] = {
    {Direction::kNorth, Direction::kSouth, Direction::kEast, Direction::kWest},
    {Direction::kSouth, Direction::kNorth, Direction::kWest, Direction::kEast},
    {Direction::kEast, Direction::kWest, Direction::kSouth, Direction::kNorth},
    {Direction::kWest, Direction::kEast, Direction::kNorth, Direction::kSouth},
    {Direction::kNortheast, Direction::kSouthwest, Direction::kSoutheast, Direction::kNorthwest},
    {Direction::kSoutheast, Direction::kNorthwest, Direction::kSouthwest, Direction::kNortheast},
    {Direction::kSouthwest, Direction::kNortheast, Direction::kNorthwest, Direction::kSoutheast},
    {Direction::kNorthwest, Direction::kSoutheast, Direction::kNortheast, Direction::kSouthwest},
};

}  // namespace

// The bits must match a row exactly: 5 gives ".northeast", while 3, north and south together,
// gives null.
const char* MoveLine(uint8_t direction) {
    for (const MoveLineRow& row : kMoveLines) {
        if (static_cast<uint8_t>(row.direction) == direction) return row.line;
    }
    return nullptr;
}

// Northeast (5) seen from the east (4) becomes southeast (6).
uint8_t TurnByView(uint8_t direction, uint8_t viewDirection) {
    for (const Turn& turn : kTurns) {
        if (static_cast<uint8_t>(turn.from) != direction) continue;
        switch (static_cast<Direction>(viewDirection)) {
            case Direction::kSouth: return static_cast<uint8_t>(turn.toWhenSouth);
            case Direction::kEast: return static_cast<uint8_t>(turn.toWhenEast);
            case Direction::kWest: return static_cast<uint8_t>(turn.toWhenWest);
            // A view from the north, or a value that is none of the three sides, leaves the move
            // as it is.
            default: return direction;
        }
    }
    // Reached by the centre and by bits that name no direction; both come back unchanged.
    return direction;
}

void FillMoveCommand(ZalkClientCore& client, BuiltinVerb verb, CommandHeader& header) {
    // The verb must be one of the nine from kNorth on, and their order in BuiltinVerb must match
    // kVerbDirections, because the difference is used directly as an index.
    const auto place = static_cast<size_t>(verb) - static_cast<size_t>(BuiltinVerb::kNorth);
    header.code = client.console.walk ? kWalkCode : kStepCode;
    header.id = TurnByView(static_cast<uint8_t>(kVerbDirections[place]), client.session.viewDirection);
}

}  // namespace orvak::client
