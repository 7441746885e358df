/*
 * Pairs tables of command words with enums that number their entries, and declares the lookup that
 * turns a typed line into such a number. FindCommandInTable searches whichever table it is given
 * and returns a bare index, which has a meaning only together with the enum of that same table.
 * Nothing ties a table to its enum at compile time, so an entry added, removed or moved in one
 * needs the same change at the same place in the other.
 */
#pragma once

#include <optional>
#include <span>
#include <string_view>

// The words that the client reads itself instead of sending them to the world: the console's commands at each of its
// prompts, and the built-in verbs that stand beside the world's. A command's place in its table is its code.

namespace orvak::client {

// Both views point at string literals in the tables below, which last as long as the program; an
// entry built from a temporary string would dangle.
struct ConsoleCommand {
    std::string_view name;
    std::string_view help;
};

enum class ConsoleCommandCode { kConfigure, kHub, kDebug, kKey, kUrl, kPing, kPrompt, kResume, kQuit };

inline constexpr ConsoleCommand kConsoleCommands[] = {
    {".configure", "option value"},
    {".hub", "(switch to the ORVAK hub command prompt--$ is shorthand)"},
    {".debug", "(world debugging commands)"},
    {".key", "(login to a different key--@ is shorthand)"},
    {".url", "address (connect to specified address)"},
    {".ping", "(test your connection to the current world)"},
    {".prompt", ""},
    {".resume", ""},
    {".quit", "(exit the program)"},
};

// Has no enum of its own, and ConsoleCommandCode does not fit it: .quit is at index 5 here, which
// is kPing there. Only the first name differs from kConnectingCommands, so indices 1 to 5 stand
// for the same words in both.
inline constexpr ConsoleCommand kAddressCommands[] = {
    {"current", "(reuse the current connection)"},
    {".configure", ""},
    {".hub", ""},
    {".key", ""},
    {".url", ""},
    {".quit", ""},
};

inline constexpr ConsoleCommand kConnectingCommands[] = {
    {"cancel", ""}, {".configure", ""}, {".hub", ""}, {".key", ""}, {".url", ""}, {".quit", ""},
};

// Codes do not carry over between prompts: kResume is 2 here and in DebugCommandCode, but 7 in
// ConsoleCommandCode and 9 in HubCommandCode.
enum class KeyCommandCode { kCreateKey, kDownloadKey, kResume, kRovingKey, kConfigure, kQuit };

inline constexpr ConsoleCommand kKeyCommands[] = {
    {"create-key", "... (create a new key)"},
    {"download-key", "key domain (download a key)"},
    {"resume", "(resume playing if connected)"},
    {"roving-key", "key domain (login using a key that is not stored locally)"},
    {".configure", ""},
    {".quit", ""},
};

enum class DebugCommandCode { kProfile, kReboot, kResume, kStatus, kTraceClient, kConfigure, kQuit };

inline constexpr ConsoleCommand kDebugCommands[] = {
    {"profile", "(profile cpu usage)"},
    {"reboot", "(reload the world)"},
    {"resume", "(return to normal playing mode)"},
    {"status", "(display general status information)"},
    {"trace client", "(generate cfg/trace.txt for debugging a crash in Pravik)"},
    {".configure", ""},
    {".quit", ""},
};

enum class HubCommandCode {
    kAddBan,
    kAddFriend,
    kAddGame,
    kListFriends,
    kListGames,
    kPing,
    kRemoveBan,
    kRemoveFriend,
    kRemoveGame,
    kResume,
    kWrite,
    kConfigure,
    kKey,
    kUrl,
    kQuit,
};

inline constexpr ConsoleCommand kHubCommands[] = {
    {"add ban", "(Key) ban a person from the pager"},
    {"add friend", "Key (add a key to your friend list)"},
    {"add game", "Game (add a game to your watch list)"},
    {"list friends", "(view your list of friends)"},
    {"list games", "(view your watch list of games)"},
    {"ping", "(test your connection to the ORVAK hub server)"},
    {"remove ban", "(Key) remove a ban from the pager"},
    {"remove friend", "[Key] (remove a key [or all keys] from your friend list)"},
    {"remove game", "[Game] (remove a game [or all games] from your watch list)"},
    {"resume", "(exit from the wendax prompt)"},
    {"write", "key ... (send a short message to another player)"},
    {".configure", ""},
    {".key", ""},
    {".url", ""},
    {".quit", ""},
};

/// The built-in verbs that the world's commands stand beside, by code.
enum class BuiltinVerb {
    kLogout = 0,
    kHistory = 1,
    kHost = 2,
    kClick = 3,
    kDblClick = 4,
    kMouseUp = 5,
    kMouseDown = 6,
    kMouseDrop = 7,
    kMouseDrag = 8,
    kMouseOver = 9,
    kScript = 10,
    kWalk = 11,
    // The eight directions fill 12 to 19 in the table's order, and only this first one has a name:
    // .south is 13 and .southwest is 19.
    kNorth = 12,
    kCenter = 20,
    // Subtracting 21 gives the ConsoleCommandCode from .configure up to .ping (26 - 21 = 5), but
    // not for .quit: 27 - 21 = 6 is kPrompt, because .prompt and .resume have no entry among these
    // verbs.
    kFirstConsoleCommand = 21,
    kLastConsoleCommand = 27,
    kMouseMove = 28,
    kMouseDragMove = 29,
    kMouseWheel = 30,
};

// An entry put in the middle would shift every later one away from its number in BuiltinVerb; one
// added after .mouse wheel gets 31 and leaves the others alone.
inline constexpr ConsoleCommand kBuiltinVerbs[] = {
    {".logout", "disconnect from world"},
    {".history", ""},
    {".host", "(publicity,channel) open a network port"},
    {".click", ""},
    {".dblclick", ""},
    {".mouse up", ""},
    {".mouse down", ""},
    {".mouse drop", ""},
    {".mouse drag", ""},
    {".mouse over", ""},
    {".script", "run a script file to define command aliases"},
    {".walk", ""},
    {".north", ""},
    {".south", ""},
    {".east", ""},
    {".west", ""},
    {".northeast", ""},
    {".northwest", ""},
    {".southeast", ""},
    {".southwest", ""},
    {".center", ""},
    {".configure", ""},
    {".hub", ""},
    {".debug", ""},
    {".key", ""},
    {".url", ""},
    {".ping", ""},
    {".quit", ""},
    {".mouse move", ""},
    {".mouse drag-move", ""},
    {".mouse wheel", ""},
};

/// The first entry that the line names. Entries that begin with "." only count for a line that does too, unless
/// `withHidden`.
std::optional<size_t> FindCommandInTable(std::string_view line, std::span<const ConsoleCommand> table,
                                         bool withHidden = false);

/// What follows the line's first word and the white space after it.
std::string_view CommandArgument(std::string_view line);

}  // namespace orvak::client
