#pragma once

#include <cstdint>
#include <string_view>

#include "utils/addresses/url_parts.h"

namespace orvak::client {

class ZalkClientCore;

/// While it lives, whose word the client acts on is the one it was made for; the word before it comes back as it goes.
/// Held in a scope, so that marks end in the order they began.
class WordScope {
public:
    ~WordScope();
    WordScope(const WordScope&) = delete;
    WordScope& operator=(const WordScope&) = delete;

protected:
    WordScope(ZalkClientCore& client, uint32_t depth);

private:
    ZalkClientCore& client;
    uint32_t held;
};

/// A world's word, not the player's: the lines of an alias or macro that came in a world's script, a link that a world
/// sent, the default answer of a world's question taken as it stands, what a world left in the input line, and
/// whatever such a line leaves to run later (the pending address, a parser that waits for the world). The player's
/// powers that such a word may use are those of `kPlayerPowers`.
class WorldsWord : public WordScope {
public:
    explicit WorldsWord(ZalkClientCore& client);
};

/// The player's word again, whatever it runs inside: what the front end's dialog answers, which may be at once, from
/// inside the call that showed it.
class PlayersWord : public WordScope {
public:
    explicit PlayersWord(ZalkClientCore& client);
};

/// The player's powers that a command, a prompt's line or an argument of a command uses.
enum class PlayerPower : uint8_t {
    // The console's commands, and the prompts whose lines they stand for.
    kListOptions,    ///< ".configure" alone.
    kSetOption,      ///< ".configure" with an option and its value.
    kHub,            ///< ".hub", "$" and the hub prompt: the player's hub account.
    kDebug,          ///< ".debug" and the debug prompt's commands that speak to the world.
    kTraceClient,    ///< The debug prompt's "trace client".
    kKey,            ///< ".key", "@" and the key prompt: the player's keys.
    kPassword,       ///< The lines of the password prompts.
    kAddress,        ///< ".url", an address typed while playing, the address prompt: a world elsewhere.
    kLocalAddress,   ///< The same, for a file of this machine.
    kOtherAddress,   ///< The same, for an address that is no world and no web page.
    kPing,           ///< ".ping".
    kAnswerWorlds,   ///< ".prompt" or a line at a question of the world's.
    kAnswerClients,  ///< The same at a question of the client's own.
    kResume,         ///< ".resume".
    kQuit,           ///< ".quit".
    // The built-in verbs.
    kLogout,   ///< ".logout".
    kHistory,  ///< ".history".
    kHost,     ///< ".host": the port of the world that the player runs.
    kMouse,    ///< ".click", ".dblclick" and ".mouse ...".
    kScript,   ///< ".script": a script file of this machine.
    kWalk,     ///< ".walk".
    kMove,     ///< ".north" and the other moves.
    // The arguments of a command for the world.
    kTextArgument,  ///< A text, a number, an object, or a text that the world resolves.
    kKeyArgument,   ///< The name of a key of this machine, which goes to the world as no key.
    kFileArgument,  ///< A file of this machine, which goes to the world.
};

/// What a world's word may do of a power.
enum class WorldsWordRule : uint8_t {
    kMay,
    kAsksThePlayer,  ///< Only once the player says yes to a question that names what it gives.
    kMayNot,
};

struct PlayerPowerRow {
    PlayerPower power;
    std::string_view command;  ///< What uses it, as the player would type it.
    WorldsWordRule rule;
    std::string_view refusal;  ///< Follows "A world may not ", for a rule that refuses.
};

/// The one table of what a world's word may do, row by row in the order of `PlayerPower`. A world may do what it could
/// do itself by its own messages (speak to the world, move, click, end the session, show the player's own screen back
/// to the player); it may not use what is the player's alone: the keys and their passwords, the hub account, the
/// options, the world that the player hosts, the answers to the client's own questions, and the files of this machine.
inline constexpr PlayerPowerRow kPlayerPowers[] = {
    {PlayerPower::kListOptions, ".configure", WorldsWordRule::kMay, ""},
    {PlayerPower::kSetOption, ".configure option value", WorldsWordRule::kMayNot, "change an option of the player's"},
    {PlayerPower::kHub, ".hub", WorldsWordRule::kMayNot, "use the player's hub account"},
    {PlayerPower::kDebug, ".debug", WorldsWordRule::kMay, ""},
    {PlayerPower::kTraceClient, ".debug trace client", WorldsWordRule::kMayNot, "change an option of the player's"},
    {PlayerPower::kKey, ".key", WorldsWordRule::kMayNot, "use the player's keys"},
    {PlayerPower::kPassword, "a password", WorldsWordRule::kMayNot, "enter a key's password"},
    {PlayerPower::kAddress, ".url", WorldsWordRule::kMay, ""},
    {PlayerPower::kLocalAddress, ".url file", WorldsWordRule::kMayNot, "open a file of this machine"},
    {PlayerPower::kOtherAddress, ".url address", WorldsWordRule::kMayNot,
     "open an address that is no world or web page"},
    {PlayerPower::kPing, ".ping", WorldsWordRule::kMay, ""},
    {PlayerPower::kAnswerWorlds, ".prompt", WorldsWordRule::kMay, ""},
    {PlayerPower::kAnswerClients, ".prompt", WorldsWordRule::kMayNot, "answer the client's own question"},
    {PlayerPower::kResume, ".resume", WorldsWordRule::kMay, ""},
    {PlayerPower::kQuit, ".quit", WorldsWordRule::kMay, ""},
    {PlayerPower::kLogout, ".logout", WorldsWordRule::kMay, ""},
    {PlayerPower::kHistory, ".history", WorldsWordRule::kMay, ""},
    {PlayerPower::kHost, ".host", WorldsWordRule::kMayNot, "open the port of the player's world"},
    {PlayerPower::kMouse, ".click", WorldsWordRule::kMay, ""},
    {PlayerPower::kScript, ".script", WorldsWordRule::kMayNot, "load a script file of this machine"},
    {PlayerPower::kWalk, ".walk", WorldsWordRule::kMay, ""},
    {PlayerPower::kMove, ".north", WorldsWordRule::kMay, ""},
    {PlayerPower::kTextArgument, "text", WorldsWordRule::kMay, ""},
    {PlayerPower::kKeyArgument, "key", WorldsWordRule::kMay, ""},
    {PlayerPower::kFileArgument, "'file'", WorldsWordRule::kAsksThePlayer, "send a file of this machine"},
};

/// The rule that holds for the power now: `kMay` on the player's own word.
WorldsWordRule RuleNow(const ZalkClientCore& client, PlayerPower power);

/// True when the power may be used now. Otherwise the console says so, "A world may not ...: " and the subject, and
/// the answer is false; a power that asks the player is refused here too, for a caller that cannot ask.
[[nodiscard]] bool WorldMay(const ZalkClientCore& client, PlayerPower power, std::string_view subject);

/// The power that opening the address uses: a world elsewhere, a file of this machine, or something else.
PlayerPower AddressPower(const UrlParts& address);

/// An address of the web ("http" or "https"), which a browser may be handed on a world's word.
bool IsWebAddress(const UrlParts& address);

}  // namespace orvak::client
