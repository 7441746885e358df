// The open questions: the world's input prompts and alerts and the client's own, asked in turn.

#include <algorithm>
#include <deque>
#include <utility>

#include "api/zalk_client.h"
#include "client/commands/argument_types.h"
#include "client/commands/command_record.h"
#include "client/commands/parse_words.h"
#include "client/console/console.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/addresses/url_parts.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::client {
namespace {

constexpr std::string_view kDialogCommand = ".prompt ";
/// From this version on, a world's dialog texts show "&" as itself, so the texts of a world hosted here double it.
constexpr uint32_t kDoubledAmpersandsSince = 513;
constexpr uint32_t kEscapedTypes = Bits(AnswerType::kText) | Bits(AnswerType::kNumber) | Bits(AnswerType::kFile) |
                                   Bits(AnswerType::kMessage) | Bits(AnswerType::kColor);
constexpr uint32_t kFileTypes = Bits(AnswerType::kFile) | Bits(AnswerType::kIcon) | Bits(AnswerType::kSound);

/// "\n", "\r" and "\t" stand for themselves; a backslash before anything else keeps that character.
std::string ResolveEscapes(std::string_view text) {
    std::string plain;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 == text.size()) {
            plain += text[at];
            continue;
        }
        const char next = text[++at];
        plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
    }
    return plain;
}

/// A text in quotes loses them, ending at the matching one; a backslash keeps the next character.
std::string Unquote(std::string_view text) {
    if (text.empty() || (text.front() != '"' && text.front() != '\'')) return std::string(text);
    std::string plain;
    for (size_t at = 1; at < text.size() && text[at] != text.front(); ++at) {
        if (text[at] == '\\' && ++at == text.size()) break;
        plain += text[at];
    }
    return plain;
}

uint32_t DefaultAnswerType(const InputPrompt& question) {
    if (question.Has(QuestionFlag::kMultiLine)) return Bits(AnswerType::kMessage);
    if (!question.choices.empty()) return Bits(AnswerType::kChoice);
    if (!question.Has(QuestionFlag::kEcho)) return Bits(AnswerType::kPassword);
    return Bits(AnswerType::kText);
}

void DoubleAmpersands(std::string& text) {
    ReplaceAll(text, "&", "&&");
}

/// The choice that an answer gives: the one that it spells, then one in another case, then the one that it names best
/// as a typed name is taken, with its words whole but the last, which may be cut short ("n" for "No"). Choices were
/// once to be spelt whole, "b" refused for "Banana": they are taken as a world's terminal link and the browser's
/// questions take them, and as every other name that a player types is, so that no way of playing asks more of the
/// player.
std::optional<std::string> ChoiceNamed(std::span<const std::string> choices, std::string_view answer) {
    if (std::ranges::find(choices, answer) != choices.end()) return std::string(answer);
    const auto alike =
        std::ranges::find_if(choices, [&](const std::string& choice) { return EqualsNoCase(choice, answer); });
    if (alike != choices.end()) return *alike;
    // An empty answer names nothing, though every name begins with it.
    if (answer.empty()) return std::nullopt;
    const std::string* best = nullptr;
    for (const std::string& choice : choices) {
        if (!TextContainsName(answer, choice)) continue;
        if (!best || CompareNamedTexts(answer, choice, *best) < 0) best = &choice;
    }
    return best ? std::optional(*best) : std::nullopt;
}

/// A question whose answer is one of the things that the world or the client names: an atom, anything of a list, or
/// whatever the world's own list holds.
bool AnswersWithName(const InputPrompt& question) {
    constexpr uint32_t kNamedTypes = arg_types::kAtoms | arg_types::kAnything;
    const uint32_t type = question.answerType & ~Bits(AnswerType::kNullAllowed);
    return type != 0 && ((type & ~kNamedTypes) == 0 || question.ListSource() == parse_words::kSourceList);
}

/// The most bytes of a file's name that the question about the file shows.
constexpr size_t kLongestShownFileName = 70;

/// A name or an address of the client's own within a question's text: no more than `longest` bytes of it, cut where a
/// character begins, as markup that reads as it is written.
std::string QuestionPiece(std::string_view text, size_t longest = std::string_view::npos) {
    if (text.size() > longest) {
        size_t end = longest;
        while (end > 0 && IsUtf8Continuation(text[end])) --end;
        text = text.substr(0, end);
    }
    return AsMarkup(text);
}

}  // namespace

std::string InputPrompt::WorldText(std::string_view text) const {
    std::string written(text);
    if (ampersandsDoubled) ReplaceAll(written, "&&", "&");
    return written;
}

std::vector<std::string> InputPrompt::WorldChoices() const {
    if (!Has(QuestionFlag::kAlert)) return choices;
    std::vector<std::string> written;
    for (const std::string& choice : choices) written.push_back(WorldText(choice));
    return written;
}

void Console::AskQuestion(InputPrompt question) {
    if (client.hosting.HostedWorldVersion() >= kDoubledAmpersandsSince) {
        question.ampersandsDoubled = true;
        DoubleAmpersands(question.title);
        DoubleAmpersands(question.message);
        if (question.Has(QuestionFlag::kAlert)) std::ranges::for_each(question.choices, DoubleAmpersands);
    }
    question.echo = question.Has(QuestionFlag::kEcho);
    question.multiLine = question.Has(QuestionFlag::kMultiLine);
    question.verify = question.Has(QuestionFlag::kVerify);
    if (question.answerType == 0) {
        question.answerType = DefaultAnswerType(question);
    } else {
        if (question.answerType & Bits(AnswerType::kMessage)) question.multiLine = true;
        if (question.answerType & Bits(AnswerType::kPassword)) question.echo = false;
    }
    if (!(question.answerType & kEscapedTypes) || question.fallback.empty()) {
        question.fallback = EscapeCommandWord(ResolveEscapes(question.fallback));
    }
    question.resumeState = questions.empty() ? state : questions.front().resumeState;
    questions.push_back(std::move(question));
    if (questions.size() == 1) ShowInputPrompt();
}

void Console::AskUser(std::string_view title, std::string_view message, std::vector<std::string> choices,
                      std::string_view fallback, uint8_t flags, InputPrompt::Callback callback) {
    InputPrompt question{.title = std::string(title),
                         .message = std::string(message),
                         .fallback = std::string(fallback),
                         .choices = std::move(choices),
                         .flags = flags,
                         .callback = std::move(callback)};
    AskQuestion(std::move(question));
}

void Console::AskServerInput(std::string_view title, std::string_view message, std::string_view fallback,
                             uint32_t promptId, std::array<uint32_t, 3> typeData) {
    InputPrompt question{.title = std::string(title),
                         .message = std::string(message),
                         .fallback = std::string(fallback),
                         .flags = kServerInputFlags,
                         .replyAsCommand = true,
                         .answerType = typeData[0],
                         .typeData = typeData,
                         .promptId = promptId};
    AskQuestion(std::move(question));
}

void Console::ShowAlert(std::string_view message, std::string_view title, std::span<const std::string> buttons,
                        int32_t alertId) {
    std::vector<std::string> choices(buttons.begin(), buttons.end());
    if (choices.empty()) choices.emplace_back("OK");
    while (!choices.empty() && choices.back().empty()) choices.pop_back();
    InputPrompt question{.title = std::string(title),
                         .message = std::string(message),
                         .fallback = choices.empty() ? std::string() : choices.front(),
                         .choices = std::move(choices),
                         .flags = kAlertFlags,
                         .replyAsAlert = alertId >= 0,
                         .promptId = alertId >= 0 ? static_cast<uint32_t>(alertId) : kNoPromptId};
    AskQuestion(std::move(question));
}

void Console::ShowInputPrompt() {
    if (questions.empty()) return;
    InputPrompt& question = questions.front();
    ZalkClient& front = client.owner;
    const uint32_t type = question.answerType;
    const bool allowNull = (type & Bits(AnswerType::kNullAllowed)) != 0;
    // Copies, since a dialog may answer at once and so end the question.
    const std::string title = question.title;
    const std::string fallback = question.fallback;
    const std::string message = question.message;
    int shown = 0;
    if (!(type & Bits(AnswerType::kCommandText))) {
        const uint32_t plain = type & ~Bits(AnswerType::kNullAllowed);
        if (question.Has(QuestionFlag::kAlert)) {
            shown = front.AlertBox_CIO(kDialogCommand, title, fallback, message, false);
        } else if (plain == Bits(AnswerType::kMessage)) {
            shown = front.MessageTextBox_CIO(kDialogCommand, title, fallback, message, allowNull);
        } else if (plain == Bits(AnswerType::kText)) {
            shown = front.TextBox_CIO(kDialogCommand, title, fallback, message, allowNull);
        } else if (plain == Bits(AnswerType::kPassword)) {
            shown = front.PasswordInputBox_CIO(kDialogCommand, title, fallback, message, allowNull);
        } else if (plain == Bits(AnswerType::kNumber)) {
            shown = front.NumberBox_CIO(kDialogCommand, title, fallback, message, allowNull, 0, 0);
        } else if (plain == Bits(AnswerType::kColor)) {
            shown = front.ColorBox_CIO(kDialogCommand, title, fallback, message, allowNull);
        } else if (!(type & kFileTypes) || (type & ~(kFileTypes | Bits(AnswerType::kNullAllowed)))) {
            shown = front.ListBox_CIO(kDialogCommand, title, fallback, message, allowNull);
        } else {
            shown = front.FileBox_CIO(kDialogCommand, title, fallback, message, allowNull,
                                      (type & Bits(AnswerType::kIcon)) != 0, (type & Bits(AnswerType::kSound)) != 0,
                                      (type & Bits(AnswerType::kFile)) != 0);
        }
    }
    if (shown != 0) return;
    questionDefaultInLine = !questions.front().Has(QuestionFlag::kAlert);
    SetPromptState(PromptState::kQuestion);
}

void Console::PrintQuestion() {
    if (questions.empty()) return;
    const InputPrompt& question = questions.front();
    if (question.replyAsCommand) return client.PromptCommandFor("", {kInputPromptCandidate, question.promptId});
    if (!question.message.empty()) FrontEndPuts(StrCat(question.WorldText(question.message), "\n"));
}

bool Console::AnswerInputPrompt(std::string_view text, bool promptOptional) {
    if (questions.empty()) return true;
    InputPrompt& question = questions.front();
    const uint32_t type = question.answerType & ~Bits(AnswerType::kNullAllowed);
    std::string answer(text);
    const bool unquotes =
        type == Bits(AnswerType::kText) || type == Bits(AnswerType::kMessage) || type == Bits(AnswerType::kColor);
    if (unquotes && !question.replyAsCommand) answer = Unquote(answer);

    if (question.multiLine) {
        if (!answer.empty() && answer.find('\n') == std::string::npos) {
            if (question.collected.empty())
                FrontEndPuts("Continue entering lines of text or a blank line to finish.\n");
            question.collected += answer + "\n";
            return true;
        }
        question.collected += answer;
        if (question.collected.empty()) return false;
        answer = std::exchange(question.collected, {});
    }
    if (question.verify) {
        if (!question.firstEntry) {
            question.firstEntry = answer;
            FrontEndPuts("Repeat entry to verify.\n");
            return true;
        }
        const bool matches = *question.firstEntry == answer;
        question.firstEntry.reset();
        if (!matches) {
            FrontEndPuts("Entry does not match.  Try again.\n");
            return true;
        }
    }
    if (question.Has(QuestionFlag::kChoicesOnly) && !question.choices.empty()) {
        // A dialog may answer with the choice as it showed it; the world is answered with the choice as it wrote it.
        const std::vector<std::string> written = question.WorldChoices();
        const auto shown = std::ranges::find(question.choices, answer);
        if (shown != question.choices.end()) answer = written[static_cast<size_t>(shown - question.choices.begin())];
        const std::optional<std::string> choice = ChoiceNamed(written, answer);
        if (!choice) {
            ClientPrintf("Invalid entry: %s\n", answer.c_str());
            return true;
        }
        answer = *choice;
    }
    if (question.Has(QuestionFlag::kPasswordCheck)) {
        const bool right = client.keys.IsUnlocked() && client.keys.CurrentKey().passwordHash == client.TextHash(answer);
        answer = right ? "y" : "n";
    }
    if (question.replyAsCommand) {
        AnswerServerPrompt(question, answer, promptOptional);
        return true;
    }
    if (question.replyAsAlert) {
        client.connection.Send(to_server::AlertAnswer{.request = question.promptId, .button = answer});
    }
    InputPrompt::Callback callback = std::move(question.callback);
    PopInputPrompt();
    if (callback) callback(answer);
    return true;
}

void Console::AnswerServerPrompt(const InputPrompt& question, std::string_view answer, bool promptOptional) {
    const Cid prompt{kInputPromptCandidate, question.promptId};
    std::string typed(answer);
    if (AnswersWithName(question)) {
        // Nothing named refuses a question that may be refused, rather than naming the first of its list.
        if (typed.empty() && (question.answerType & Bits(AnswerType::kNullAllowed))) {
            const CommandRecord refused{.candidate = prompt};
            return ExecuteCommandRecord("", &refused, false);
        }
        // The answer is one name, spaces and all, as the world takes it.
        ReplaceAll(typed, " ", "-");
    }
    // The answer is parsed as the arguments of a command for the prompt; the executor replies and ends the question.
    ParserOptions options = ParserOption::kExecuteWhenComplete;
    if (promptOptional) options.Set(ParserOption::kPromptOptional);
    client.parsers.Start(typed, prompt, options);
}

void Console::PopInputPrompt() {
    if (questions.empty()) return;
    const PromptState resume = questions.front().resumeState;
    questions.pop_front();
    if (!questions.empty()) return ShowInputPrompt();
    if (state == PromptState::kQuestion) SetPromptState(resume);
}

void Console::RemoveServerPrompt(uint32_t promptId) {
    if (!questions.empty() && questions.front().promptId == promptId) return PopInputPrompt();
    InternalBugPrinter("Unexpected call to RemoveServerPrompt(%d)\n", static_cast<int32_t>(promptId));
}

void Console::RemovePromptsById(uint32_t promptId, bool asAlert) {
    if (questions.empty()) return;
    const bool headRemoved = questions.front().promptId == promptId &&
                             (asAlert ? questions.front().replyAsAlert : questions.front().replyAsCommand);
    const PromptState resume = questions.front().resumeState;
    std::erase_if(questions, [&](const InputPrompt& question) {
        return question.promptId == promptId && (asAlert ? question.replyAsAlert : question.replyAsCommand);
    });
    if (!headRemoved) return;
    client.owner.CloseDialog_CIO();
    if (!questions.empty()) return ShowInputPrompt();
    if (state == PromptState::kQuestion) SetPromptState(resume);
}

void Console::ClearInputPrompts(bool all) {
    if (all) {
        // A question's callback that is dropped here may ask something anew: it finds the list empty.
        const std::deque<InputPrompt> dropped = std::exchange(questions, {});
        return;
    }
    if (questions.empty()) return;
    const bool headRemoved = questions.front().AnswersServer();
    const PromptState resume = questions.front().resumeState;
    std::erase_if(questions, [](const InputPrompt& question) { return question.AnswersServer(); });
    if (!headRemoved) return;
    client.owner.CloseDialog_CIO();
    if (!questions.empty()) return ShowInputPrompt();
    if (state == PromptState::kQuestion) SetPromptState(resume);
}

void Console::ResumeQuestionsAt(PromptState resume) {
    for (InputPrompt& question : questions) question.resumeState = resume;
}

void Console::AuthorizeLink(std::string_view address) {
    UrlParts parts;
    const bool parsed = parts.Parse(address);
    const bool alwaysAsk = parsed && (parts.kind == UrlKind::kWorldFile ||
                                      (parts.kind == UrlKind::kWorldLink && (!parts.host || parts.host->empty())));
    if (!alwaysAsk && !client.options.queryLinks) return client.OpenClientUrl(address, false);
    if (client.owner.ConfirmLink_CIO(address)) return;
    AskUser(StrFormat("Accept URL (%s)?", QuestionPiece(address).c_str()), "", {"Yes", "No"}, "yes", kAlertFlags,
            [this, link = std::string(address)](std::string_view answer) {
                if (EqualsNoCase(answer, "yes")) client.OpenClientUrl(link, false);
            });
}

void Console::ConfirmDownload(std::string_view name, uint32_t size, uint32_t crc,
                              std::function<void(std::optional<std::string>)> answer) {
    if (client.owner.ConfirmDownload_CIO(name, size, crc)) return;
    const std::string title =
        StrFormat("Download %s (%u bytes)", QuestionPiece(name, kLongestShownFileName).c_str(), size);
    AskUser(title, "", {}, name, static_cast<uint8_t>(QuestionFlag::kEcho),
            [answer = std::move(answer)](std::string_view chosen) {
                answer(chosen.empty() ? std::nullopt : std::optional(std::string(chosen)));
            });
}

void Console::ConfirmReplaceFile(std::string_view path, std::function<void(bool)> answer) {
    AskUser(StrFormat("Replace %s?", QuestionPiece(path).c_str()), "", {"Yes", "No"}, "no", kAlertFlags,
            [answer = std::move(answer)](std::string_view chosen) { answer(EqualsNoCase(chosen, "yes")); });
}

void Console::ConfirmOpenFile(std::string_view name, uint32_t size, uint32_t crc, std::function<void(bool)> answer) {
    if (client.owner.ConfirmOpenFile_CIO(name, size, crc)) return;
    const std::string title =
        StrFormat("Open %s (%u bytes)?", QuestionPiece(name, kLongestShownFileName).c_str(), size);
    AskUser(title, "", {"Yes", "No"}, "yes", kAlertFlags,
            [answer = std::move(answer)](std::string_view chosen) { answer(EqualsNoCase(chosen, "yes")); });
}

}  // namespace orvak::client
