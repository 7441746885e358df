#include "server/links/telnet/telnet_session.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "net/protocol/to_server.h"
#include "server/links/telnet/telnet_codes.h"
#include "server/links/telnet/telnet_script_parser.h"
#include "utils/game_text/columns.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBeep = "<BEEP>";

/// What the world's client scripts print, which is the same for every terminal that it sends them to: a crowd of
/// terminals has them read once, where reading them for each took a good part of its login. Never destroyed, since
/// links may outlive the program's statics.
const std::vector<std::string>& PrintedByScripts(std::string_view scripts) {
    struct Printed {
        std::optional<std::string> scripts;
        std::vector<std::string> texts;
    };
    static Printed& last = *new Printed;
    if (last.scripts != scripts) {
        last.texts.clear();
        TelnetScriptParser([](std::string_view text) { last.texts.emplace_back(text); }).Run(scripts);
        last.scripts = scripts;
    }
    return last.texts;
}

}  // namespace

void TelnetSession::Greet() {
    peers.WriteToTerminal(StrCat(telnet::kAskWindowSize, telnet::kClearScreen));
    prompts.clear();
    ShowPromptState();
    needsPromptLine = true;
}

template <typename Fields>
void TelnetSession::Show(ByteView body, void (TelnetSession::*show)(const Fields&)) {
    if (const std::optional<Fields> fields = DecodeMessage<Fields>(body)) (this->*show)(*fields);
}

void TelnetSession::Show(MessageView message) {
    switch (message.type) {
        case MessageType::kText:
        case MessageType::kBrowse:
        case MessageType::kControlText: return Show(message.body, &TelnetSession::ShowText);
        case MessageType::kPrompt: return Show(message.body, &TelnetSession::ShowPrompt);
        case MessageType::kAlert: return Show(message.body, &TelnetSession::ShowAlert);
        case MessageType::kCompletion: return Show(message.body, &TelnetSession::ShowCompletions);
        case MessageType::kLookup: return Show(message.body, &TelnetSession::FinishLookup);
        case MessageType::kCancelRequest: return Show(message.body, &TelnetSession::Withdraw);
        case MessageType::kClientScripts: return Show(message.body, &TelnetSession::RunScripts);
        default: return;
    }
}

void TelnetSession::ShowAlert(const to_client::Alert& alert) {
    PromptRecord prompt(alert);
    prompt.IsAlert() ? Ask(std::move(prompt)) : PrintToTerminal(prompt.text);
}

void TelnetSession::ShowCompletions(const to_client::Completions& completions) {
    std::vector<std::string> names;
    std::unordered_set<std::string> shown;
    for (const std::string_view marked : completions.names) {
        std::string name(marked);
        StripTextCodes(name);
        if (shown.insert(name).second) names.push_back(std::move(name));
    }
    if (!prompts.empty() && prompts.front().listing == ChoiceListing::kAsked) {
        PromptRecord& prompt = prompts.front();
        prompt.listing = ChoiceListing::kShown;
        prompt.choices = std::move(names);
        needsPromptLine = true;
        return PrintChoices(prompt);
    }
    std::string text;
    for (const std::string& name : names) text += StrCat(text.empty() ? "Possible entries: " : "   ", name);
    if (!text.empty()) PrintToTerminal(text + '\n');
}

void TelnetSession::FinishLookup(const to_client::LookupResult& result) {
    if (prompts.empty()) return;
    PromptRecord& prompt = prompts.front();
    if (result.match.kind != ObjectCodeKind::kNull) {
        return CloseOldestPrompt(EncodeMessage(to_server::PromptAnswer{{.object = result.match}, prompt.request}));
    }
    // A line that names nothing of the list is a mistake, told as such, even where the question may go unanswered:
    // that takes an empty line.
    PrintToTerminal(StrCat(kBeep, "Invalid entry: ", EscapeAngles(prompt.lookedUp), "\n"));
    needsPromptLine = true;
    if (prompt.listing == ChoiceListing::kShown) return PrintChoices(prompt);
    peers.SendToWorld(EncodeMessage(to_server::PromptCompletion{"", prompt.request, prompt.types}));
}

/// Its id will serve another question, which must not get this one's answer.
void TelnetSession::Withdraw(const to_client::CancelRequest& cancel) {
    const auto prompt = std::ranges::find(prompts, cancel.request, &PromptRecord::request);
    if (prompt == prompts.end()) return;
    const bool wasShown = prompt == prompts.begin();
    prompts.erase(prompt);
    if (wasShown) ShowPromptState();
}

void TelnetSession::RunScripts(const to_client::ClientScripts& scripts) {
    for (const std::string& text : PrintedByScripts(scripts.value)) PrintToTerminal(text);
}

void TelnetSession::Ask(PromptRecord prompt) {
    prompts.push_back(std::move(prompt));
    if (prompts.size() == 1) ShowPromptState();
}

void TelnetSession::HandleLine(std::string_view line) {
    needsPromptLine = true;
    if (!prompts.empty()) return AnswerPrompt(line);
    const std::string command = StrCat(line, "\r\n");
    peers.SendToWorld({MessageType::kTextLine, AsBytes(command)});
}

void TelnetSession::AnswerPrompt(std::string_view line) {
    if (hidesTyping) PrintToTerminal("\n");
    PromptRecord& prompt = prompts.front();
    const std::optional<std::string_view> choice = prompt.Choice(line);
    const std::string_view typed = choice.value_or(line);

    if (prompt.IsAlert()) {
        if (choice) return CloseOldestPrompt(EncodeMessage(to_server::AlertAnswer{prompt.request, *choice}));
    } else if (prompt.needsLookup) {
        return LookUp(prompt, typed);
    } else if (const std::optional<CommandArgument> answer = prompt.Answer(typed)) {
        return CloseOldestPrompt(EncodeMessage(to_server::PromptAnswer{*answer, prompt.request}));
    }
    PrintToTerminal(kBeep);
}

/// An empty line, where the world gave no default, names nothing of the list, though every name begins with it: it
/// refuses a question that may be refused, and has any other asked again.
void TelnetSession::LookUp(PromptRecord& prompt, std::string_view typed) {
    if (!typed.empty()) {
        prompt.lookedUp = typed;
        return peers.SendToWorld(EncodeMessage(to_server::PromptLookup{typed, prompt.request, prompt.types}));
    }
    if (prompt.types.Has(InputType::kNull)) {
        return CloseOldestPrompt(EncodeMessage(to_server::PromptAnswer{{.object = {}}, prompt.request}));
    }
    if (prompt.listing == ChoiceListing::kShown) PrintChoices(prompt);
}

void TelnetSession::CloseOldestPrompt(const Message& answer) {
    prompts.pop_front();
    ShowPromptState();
    peers.SendToWorld(answer);
}

void TelnetSession::ShowPromptState() {
    if (!prompts.empty()) needsPromptLine = true;
    const bool hides = !prompts.empty() && prompts.front().types.Has(InputType::kPassword);
    if (std::exchange(hidesTyping, hides) || hides) {
        peers.WriteToTerminal(hides ? telnet::kHideTyping : telnet::kShowTyping);
    }
}

void TelnetSession::RefreshPrompt(std::string_view commandPrompt) {
    if (!needsPromptLine) return;
    AskForChoices();
    if (!std::exchange(needsPromptLine, false)) return;
    const std::string line = prompts.empty() ? std::string(commandPrompt) : prompts.front().Line(printer.WindowWidth());
    if (!line.empty()) PrintToTerminal(line.ends_with(' ') ? line : line + ' ');
}

/// The world lists the names of a question's list for a name to be completed from nothing. It is asked when the
/// question is first shown, since the world has taken note of the question by then; the list comes before the
/// question's line when the world answers at once.
void TelnetSession::AskForChoices() {
    if (prompts.empty()) return;
    PromptRecord& prompt = prompts.front();
    if (!prompt.hasListedChoices || prompt.listing != ChoiceListing::kNotAsked) return;
    prompt.listing = ChoiceListing::kAsked;
    peers.SendToWorld(EncodeMessage(to_server::PromptCompletion{"", prompt.request, prompt.types}));
}

void TelnetSession::PrintChoices(const PromptRecord& prompt) {
    std::string text;
    for (const std::string& choice : prompt.choices) text += StrCat(text.empty() ? "Choices: " : ", ", choice);
    if (!text.empty()) PrintToTerminal(text + '\n');
}

void TelnetSession::PrintToTerminal(std::string_view text) {
    printer.PrintText(text);
    std::string bytes = printer.GetOutput();
    printer.ClearOutput();
    ReplaceAll(bytes, "\n", "\r\n");
    if (!bytes.empty()) peers.WriteToTerminal(bytes);
}

}  // namespace orvak::server
