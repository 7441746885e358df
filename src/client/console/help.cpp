/*
 * Answers a request for help in two stages. The entry function first tries the general topics,
 * which work whatever the prompt: an "@" or "$" prefix, or the name of a console command. When
 * that stage returns false, the console's present state picks the helper that goes on. The helpers
 * share the command tables and keep no state of their own, so the output follows from the topic,
 * the tables and the client at the time of the call.
 */
#include "client/console/help.h"

#include <span>
#include <string>
#include <vector>

#include "api/zalk_client.h"
#include "client/commands/cmd_parser.h"
#include "client/commands/command_questions.h"
#include "client/commands/command_tables.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/game_text/columns.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

// How many entries from the start of the key table the overview lists; a lookup by name still
// searches the whole table. The table must hold at least this many, since the loop indexes it
// without a check.
constexpr size_t kKeyCommandsShown = 4;
// The same kind of limit for the address table: its order decides which six commands are listed.
constexpr size_t kAddressCommandsShown = 6;

// The name is escaped first, so it appears in the form of a command word. Padding fills it to ten
// columns, so "quit" gets six spaces before the separating one, while a longer name is not cut and
// pushes its help text to the right.
void PrintLine(const ConsoleCommand& command, bool padded = false) {
    const std::string name = EscapeCommandWord(command.name);
    if (padded) {
        ClientPrintf("%-10s %s\n", name.c_str(), std::string(command.help).c_str());
    } else {
        ClientPrintf("%s %s\n", name.c_str(), std::string(command.help).c_str());
    }
}

void PrintConsoleCommands() {
    for (const ConsoleCommand& command : kConsoleCommands) PrintLine(command);
}

// One leading "@" is dropped, so "@" alone counts as an empty topic and gives the whole overview.
void PrintKeyHelp(std::string_view topic) {
    if (topic.starts_with('@')) topic.remove_prefix(1);
    if (topic.empty()) {
        FrontEndPuts("Key prompt commands:\n");
        FrontEndPuts("key_name [URL]   (open key--URL is optional)\n");
        for (size_t index = 0; index < kKeyCommandsShown; ++index) PrintLine(kKeyCommands[index], true);
        return PrintConsoleCommands();
    }
    if (const auto found = FindCommandInTable(topic, kKeyCommands)) return PrintLine(kKeyCommands[*found]);
    FrontEndPuts("key_name [URL]");
}

// An empty topic lists the table in full; otherwise one line is printed, for the entry found or to
// say that there is none.
void PrintTableHelp(std::span<const ConsoleCommand> table, std::string_view topic) {
    if (topic.empty()) {
        for (const ConsoleCommand& command : table) PrintLine(command);
        return;
    }
    if (const auto found = FindCommandInTable(topic, table)) return PrintLine(table[*found]);
    FrontEndPuts("unrecognized command\n");
}

void PrintAddressHelp(std::string_view topic) {
    if (topic.starts_with('@')) return PrintKeyHelp(topic);
    if (!topic.empty()) {
        if (const auto found = FindCommandInTable(topic, kAddressCommands)) return PrintLine(kAddressCommands[*found]);
        return FrontEndPuts("unrecognized command\n");
    }
    // The texts carry their own line ends, and the blank lines between the groups are part of
    // them, so the pieces must stay in this order.
    constexpr std::string_view kLines[] = {
        "Enter the address or name of a world.\n",
        "Address syntax:\n",
        "orvak://world_name  (see 'list' command)\n",
        "orvak://net.address:port\n",
        "file://path:port    (port is optional)\n",
        "telnet://net.address:port\n\n",
        "The protocol will be guessed if not specified.\n",
        "example:  foobar           (registered world name)\n",
        "example:  orvak://127.0.0.1:5000 (a world at an address and port)\n",
        "example:  world.qxb        (run your own world)\n",
        "\nadditional commands:\n",
    };
    for (const std::string_view line : kLines) FrontEndPuts(line);
    for (size_t index = 0; index < kAddressCommandsShown; ++index) PrintLine(kAddressCommands[index], true);
}

void PrintCommandHelp(ZalkClientCore& client, std::string_view topic) {
    if (topic.starts_with('@')) return PrintKeyHelp(topic);
    if (!topic.empty()) {
        // The parser prints the usage of the command that the topic names.
        client.parsers.Start(topic, Cid::Null(), ParserOption::kPrintMessages);
        return;
    }
    FrontEndPuts("HELP is on the way...\n");
    FrontEndPuts("@     (begin a key command)\n");
    FrontEndPuts(".     (begin a built-in/hidden command)\n");
    FrontEndPuts("$     (begin an account command)\n");
    // The width is raised to at least 1 before the cast: a width of -1 would otherwise turn into a
    // huge unsigned number.
    const auto width = static_cast<size_t>(std::max<int16_t>(client.owner.ConsoleWidth_CIO(), 1));
    std::vector<std::string> actions;
    for (const Cid verb : ListPrivateVerbs(client)) {
        // Client commands are left out here, so this list holds the other verbs the player can use
        // now; the built-in ones follow from their own table below.
        if (verb.kind != CidKind::kClientCommand) actions.push_back(NameOfCommandCid(client, verb));
    }
    if (!actions.empty()) {
        FrontEndPuts("actions:\n");
        FrontEndPuts(FormatColumns(actions, width));
    }
    FrontEndPuts("commands:\n");
    std::vector<std::string> names;
    for (const ConsoleCommand& verb : kBuiltinVerbs) names.emplace_back(verb.name);
    FrontEndPuts(FormatColumns(names, width));
}

/// The help of a console command that names a topic of its own, such as ".hub add-ban"; false for the others.
bool PrintCommandTopicHelp(ZalkClientCore& client, ConsoleCommandCode command, std::string_view rest) {
    // With nothing after the command's name, the caller prints the command's own line instead.
    if (rest.empty()) return false;
    switch (command) {
        case ConsoleCommandCode::kHub: PrintTableHelp(kHubCommands, rest); return true;
        case ConsoleCommandCode::kDebug: PrintTableHelp(kDebugCommands, rest); return true;
        case ConsoleCommandCode::kKey: PrintKeyHelp(rest); return true;
        case ConsoleCommandCode::kConfigure:
            // A name that matches no option prints nothing, yet the topic counts as handled, so no
            // other help follows.
            if (const auto option = client.options.Find(rest)) client.options.PrintOption(*option);
            return true;
        default: return false;
    }
}

/// The general topics; false when the prompt's own help is to follow: for an empty topic, and for a word that is no
/// console command.
bool PrintGeneralHelp(ZalkClientCore& client, std::string_view topic) {
    if (topic.starts_with('@')) {
        PrintKeyHelp(topic);
        return true;
    }
    // What follows the "$" is looked up among the hub commands; "$" alone leaves an empty topic
    // and lists them all.
    if (topic.starts_with('$')) {
        PrintTableHelp(kHubCommands, topic.substr(1));
        return true;
    }
    if (topic.empty()) {
        PrintConsoleCommands();
        return false;
    }
    const std::optional<size_t> found = FindCommandInTable(topic, kConsoleCommands);
    if (!found) return false;
    // The position in the table doubles as the command's code, so the table and the enumeration
    // must keep the same order. When the command has no topics of its own, the rest of the text is
    // ignored and its single line is printed.
    if (!PrintCommandTopicHelp(client, static_cast<ConsoleCommandCode>(*found), CommandArgument(topic))) {
        PrintLine(kConsoleCommands[*found]);
    }
    return true;
}

}  // namespace

void PrintHelp(ZalkClientCore& client, std::string_view topic) {
    // The general topics come first, so a console command hides an entry of the same name in the
    // present prompt's table.
    if (PrintGeneralHelp(client, topic)) return;
    switch (client.console.State()) {
        case PromptState::kKey: return PrintKeyHelp(topic);
        case PromptState::kAddress: return PrintAddressHelp(topic);
        case PromptState::kPassword:
            FrontEndPuts("Enter a password to open the key.\n");
            return FrontEndPuts("Press enter to change the password.\n");
        case PromptState::kPlaying:
        case PromptState::kTelnet:
        case PromptState::kIrc: return PrintCommandHelp(client, topic);
        case PromptState::kOldPassword: return FrontEndPuts("Enter the key's old password.\n");
        case PromptState::kNewPassword:
            FrontEndPuts("Enter a new password for key.\n");
            return FrontEndPuts("Press enter to abort change.\n");
        case PromptState::kHub: return PrintTableHelp(kHubCommands, topic);
        case PromptState::kQuestion: return client.console.PrintQuestion();
        case PromptState::kDebug: return PrintTableHelp(kDebugCommands, topic);
        // In the remaining states, such as connecting or logging in, the general stage is all the
        // help there is.
        default: return;
    }
}

}  // namespace orvak::client
