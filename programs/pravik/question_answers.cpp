// The answers of the world's questions at the terminal: the choices that it lists, the names that the player types
// for them, and the lists and completions that the world sends while a question waits.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "plain_text.h"
#include "shown_lines.h"
#include "terminal_client.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace pravik {

using namespace orvak;

namespace {

/// How long the world may take to list a question's answers before typed lines are taken without them.
constexpr std::chrono::seconds kListWait{2};
/// The most names that the world's list of a question's answers holds; a longer list is cut short.
constexpr size_t kMostNamesListed = 65535;
/// What answers the open question with the text that follows it.
constexpr std::string_view kAnswerCommand = ".prompt ";

}  // namespace

bool TerminalClient::TakeUnnamedChoice(std::string_view line) {
    // Console commands and references to objects are no names of answers.
    if (choices.empty() || line.empty() || line.starts_with('.') || line.starts_with('[') || !Asking()) return false;
    std::string given;
    switch (MatchChoice(line, given)) {
        case ChoiceMatch::kOne:
            // The console is handed the choice as it names it, whatever the player read, as the answer to the
            // question: a choice that the world worded as a console command is still only an answer.
            ParseUserCommand(StrCat(kAnswerCommand, given));
            return true;
        case ChoiceMatch::kSeveral: return true;
        case ChoiceMatch::kNone: break;
    }
    // Of a list cut short, the world alone knows whether the answer is among the rest.
    if (choicesCut) return false;
    if (!question.allowsNone) {
        Print(StrCat("Invalid entry: ", line, "\n"));
        PrintChoices();
        return true;
    }
    ParseUserCommand("");
    ParseUserCommand(line);
    return true;
}

TerminalClient::ChoiceMatch TerminalClient::MatchChoice(std::string_view line, std::string& given) {
    // A choice spelt whole, letter case aside, is meant even where another has it among its words.
    const auto spelt = std::ranges::find_if(choices, [&](const Choice& choice) {
        return EqualsNoCase(line, choice.shown) || EqualsNoCase(line, choice.given);
    });
    if (spelt != choices.end()) {
        given = spelt->given;
        return ChoiceMatch::kOne;
    }
    std::vector<const Choice*> named;
    for (const Choice& choice : choices) {
        if (TextContainsName(line, choice.shown)) named.push_back(&choice);
    }
    if (named.empty()) return ChoiceMatch::kNone;
    if (named.size() == 1) {
        given = named.front()->given;
        return ChoiceMatch::kOne;
    }
    std::vector<std::string_view> fitting;
    for (const Choice* choice : named) fitting.push_back(choice->shown);
    Print(StrCat(line, " fits more than one choice: ", JoinNames(fitting, ", "), "; type more of the one you mean\n"));
    return ChoiceMatch::kSeveral;
}

void TerminalClient::SetChoices(std::span<const std::string_view> names) {
    choices.clear();
    choicesCut = false;
    for (const std::string_view name : names) {
        // The mark that opens a quoted text is how a text may be begun, not an answer of the list.
        if (name == "\"" || name == "'") continue;
        choices.push_back({std::string(name), ShownLine(name)});
    }
}

std::string TerminalClient::ShownDefault(std::string_view fallback) const {
    for (const Choice& choice : choices) {
        if (choice.given == fallback || EscapeCommandWord(choice.given) == fallback) return choice.shown;
    }
    // A default that is typed text is no markup: the prompt shows the very text that an empty line answers.
    if (!question.isChoice && !question.isAlert) return TypedLine(fallback);
    return ShownLine(question.fallbackIsWord ? WordText(fallback) : std::string(fallback));
}

void TerminalClient::LoadChoices() {
    const std::vector<std::string> given = GetQuestionChoices();
    const std::vector<std::string_view> names(given.begin(), given.end());
    SetChoices(names);
}

void TerminalClient::OfferChoices() {
    if (!choices.empty()) return PrintChoices();
    if (!question.isChoice && !QuestionListIsTheWorlds()) return;
    // The world keeps the list, and lists it for an empty answer that is completed.
    listing = ChoiceListing::kAsked;
    ExpandCommand("");
    // A list with no names is never told.
    if (listing == ChoiceListing::kAsked) listWait.Start(kListWait, TimerMode::kOneShot, [this] { EndListing(); });
}

void TerminalClient::EndListing() {
    listing = ChoiceListing::kNone;
    listWait.Abort();
    for (const std::string& line : std::exchange(linesAfterList, {})) TakeLine(line);
}

void TerminalClient::PrintChoices() {
    std::vector<std::string_view> names;
    for (const Choice& choice : choices) names.push_back(choice.shown);
    Print(StrCat("Choices: ", JoinNames(names, ", "), "\n"));
}

void TerminalClient::ShowCompletions_CIO(std::span<const std::string_view> names) {
    if (listing == ChoiceListing::kAsked) {
        SetChoices(names);
        choicesCut = names.size() >= kMostNamesListed;
        PrintChoices();
        // The completion that follows the list in the same answer is no news.
        listing = ChoiceListing::kShown;
        listWait.Start(std::chrono::milliseconds{0}, TimerMode::kOneShot, [this] { EndListing(); });
        return;
    }
    std::vector<std::string> shown;
    for (const std::string_view name : names) shown.push_back(ShownLine(name));
    Print(StrCat(JoinNames(shown, "  "), "\n"));
}

void TerminalClient::SetCompletion_CIO(uint32_t position, std::string_view text) {
    if (listing != ChoiceListing::kNone) {
        // A list of one is completed to that one, as a word to be typed.
        const std::string only = WordText(TrimSpace(text));
        if (listing == ChoiceListing::kAsked && !only.empty()) {
            const std::string_view names[] = {only};
            SetChoices(names);
            PrintChoices();
        }
        return EndListing();
    }
    const std::string_view typed = completing;
    const std::string completed = StrCat(typed.substr(0, std::min<size_t>(position, typed.size())), text);
    Print(StrCat("Completed: ", PlainText(completed).Text(), "\n"));
}

}  // namespace pravik
