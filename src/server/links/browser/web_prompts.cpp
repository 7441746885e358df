#include "server/links/browser/web_prompts.h"

#include <algorithm>
#include <charconv>

#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "server/links/browser/flash_link.h"
#include "server/players/clients/client_table.h"
#include "server/players/commands/client_requests.h"
#include "server/players/commands/client_values.h"
#include "server/players/output/client_sending.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/game_text/command_words.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak::server {
namespace {

constexpr InputTypes kQuotedAnswerTypes{InputType::kText, InputType::kMessage, InputType::kPassword, InputType::kColor};
constexpr InputTypes kTextAnswerTypes{InputType::kText, InputType::kMessage, InputType::kColor};
/// Taken as they stand, with no text macros.
constexpr InputTypes kRawAnswerTypes{InputType::kPassword, InputType::kCommandText};
constexpr InputTypes kFileAnswerTypes{InputType::kFile, InputType::kIcon, InputType::kSound};
constexpr size_t kMostAlertButtons = 3;

std::string Stripped(std::string_view text) {
    std::string plain(text);
    StripTextCodes(plain);
    return plain;
}

bool IsListPrompt(SourceKind source) {
    return source == SourceKind::kList || source == SourceKind::kWorld;
}

/// The choice that the answer names: the first that it is, or else the last that it abbreviates.
std::optional<std::string> MatchChoice(const WebPrompt& prompt, std::string_view answer) {
    std::optional<std::string> match;
    for (const std::string& choice : prompt.choices) {
        if (choice == answer) return choice;
        if (TextContainsName(answer, choice)) match = choice;
    }
    return match;
}

/// A whole decimal number, or nothing.
std::optional<float> WholeNumber(std::string_view text) {
    float number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? std::optional(number)
                                                                                     : std::nullopt;
}

NetMsg PromptAnswerMessage(const CommandArgument& answer, uint32_t request) {
    return NetMsg(EncodeMessage(to_server::PromptAnswer{answer, request}));
}

}  // namespace

void WebPrompts::ShowPrompt(MessageView message) {
    const std::optional<to_client::Prompt> asked = DecodeMessage<to_client::Prompt>(message.body);
    if (!asked) return;
    WebPrompt prompt{.id = static_cast<int32_t>(asked->request),
                     .text = Stripped(asked->question),
                     .title = Stripped(asked->title),
                     .defaultText = Stripped(asked->defaultText),
                     .types = asked->types,
                     .source = asked->source};
    const int32_t id = prompt.id;
    Add(std::move(prompt));
    const auto added = std::ranges::find(open, id, &WebPrompt::id);
    if (added == open.end()) return;
    if (IsListPrompt(added->source)) return listed.push_back(id);
    Send(*added);
}

void WebPrompts::AnswerListedPrompts() {
    for (const int32_t id : std::exchange(listed, {})) Answer(id, "", PromptAnswerer::kServerList);
}

void WebPrompts::ShowAlert(MessageView message) {
    const std::optional<to_client::Alert> asked = DecodeMessage<to_client::Alert>(message.body);
    if (!asked) return;
    WebPrompt prompt{.id = static_cast<int32_t>(asked->request),
                     .text = Stripped(asked->message),
                     .title = Stripped(asked->title),
                     .isAlert = true};
    // The buttons run to the last one that has a text.
    const size_t read = std::min(asked->buttons.size(), kMostAlertButtons);
    size_t count = 0;
    for (size_t index = 0; index < read; ++index) {
        if (!asked->buttons[index].empty()) count = index + 1;
    }
    for (size_t index = 0; index < count; ++index) prompt.choices.push_back(Stripped(asked->buttons[index]));
    if (!prompt.choices.empty()) prompt.defaultText = prompt.choices.front();
    const int32_t id = prompt.id;
    Add(std::move(prompt));
    if (const auto added = std::ranges::find(open, id, &WebPrompt::id); added != open.end()) Send(*added);
}

void WebPrompts::ShowLocalPrompt(MessageView message) {
    // The reader keeps a reference to the message that it reads, which must outlive it.
    const NetMsg held(message);
    NetMsgReader in(held);
    WebPrompt prompt{.id = NewLocalId()};
    prompt.commandPrefix = std::string(in.GetLongString());
    prompt.text = std::string(in.GetLongString());
    prompt.types = InputTypes::FromBits(in.GetLong());
    in.GetLong();
    const uint16_t count = in.Remaining() > 0 ? in.GetShort() : 0;
    for (uint16_t index = 0; index < count && in.Ok(); ++index) prompt.choices.emplace_back(in.GetLongString());
    if (!in.Ok()) return;
    const int32_t id = prompt.id;
    const bool isNullAllowed = prompt.types.Has(InputType::kNull);
    std::optional<std::string> only;
    if (prompt.choices.size() == 1 && !isNullAllowed) only = prompt.choices.front();
    const bool needsNothing = prompt.choices.empty() && isNullAllowed;

    NetMsg shown(MessageType::kLocalPrompt);
    shown.PutLongString(*prompt.commandPrefix);
    shown.PutLongString(prompt.text);
    shown.PutLong(prompt.types.Bits());
    shown.PutLong(static_cast<uint32_t>(id));
    shown.PutShort(count);
    for (const std::string& choice : prompt.choices) shown.PutLongString(choice);
    Add(std::move(prompt));
    if (only) return Answer(id, *only, PromptAnswerer::kOnlyChoice);
    if (needsNothing) return Answer(id, "", PromptAnswerer::kOnlyChoice);
    link.SendToBrowser(shown.View());
}

void WebPrompts::Answer(int32_t id, std::string_view answer, PromptAnswerer answerer) {
    const auto found = std::ranges::find(open, id, &WebPrompt::id);
    if (found == open.end()) return;
    WebPrompt prompt = std::move(*found);
    open.erase(found);

    const bool isEmpty = answerer == PromptAnswerer::kBrowser && answer.empty();
    const bool wantsNull = answerer == PromptAnswerer::kBrowser      ? prompt.types.Has(InputType::kNull)
                           : answerer == PromptAnswerer::kServerList ? true
                                                                     : false;
    // An empty answer to a question of the server's own takes the line back.
    if (isEmpty && prompt.commandPrefix && !wantsNull) return;
    std::optional<std::string> match = MatchChoice(prompt, answer);
    if (!wantsNull && answer.empty() && !prompt.defaultText.empty()) match = prompt.defaultText;
    if (wantsNull && isEmpty) match = std::string();

    if (prompt.commandPrefix) return AnswerLocal(prompt, answer);
    if (prompt.isAlert) return AnswerAlert(prompt, match);
    AnswerInput(prompt, match ? std::string_view(*match) : answer, isEmpty, answerer);
}

void WebPrompts::GiveUp(int32_t id) {
    const auto found = std::ranges::find(open, id, &WebPrompt::id);
    if (found == open.end() || found->commandPrefix) return;
    open.erase(found);
    Deliver(PromptAnswerMessage({.object = {}}, static_cast<uint32_t>(id)));
}

int32_t WebPrompts::NewLocalId() const {
    for (auto prompt = open.rbegin(); prompt != open.rend(); ++prompt) {
        if (prompt->id < 0) return prompt->id - 1;
    }
    return -1;
}

void WebPrompts::Add(WebPrompt prompt) {
    if (std::ranges::find(open, prompt.id, &WebPrompt::id) == open.end()) open.push_back(std::move(prompt));
}

void WebPrompts::Send(const WebPrompt& prompt) {
    if (prompt.id < 0) return;
    NetMsg shown(prompt.isAlert ? MessageType::kWebAlert : MessageType::kWebPrompt);
    shown.PutLong(static_cast<uint32_t>(prompt.id));
    shown.PutLongString(prompt.text);
    shown.PutLongString(prompt.title);
    if (!prompt.isAlert) {
        shown.PutLongString(prompt.defaultText);
        shown.PutLong(prompt.types.Bits());
    }
    shown.PutShort(static_cast<uint16_t>(prompt.choices.size()));
    for (const std::string& choice : prompt.choices) shown.PutLongString(choice);
    link.SendToBrowser(shown.View());
}

void WebPrompts::Deliver(NetMsg message) {
    link.HandleMsg(message);
}

void WebPrompts::AnswerLocal(const WebPrompt& prompt, std::string_view answer) {
    std::string line = *prompt.commandPrefix;
    if (prompt.types.Has(kQuotedAnswerTypes)) {
        line += " \"";
        line += StringEditor().AddQXEscaped(answer, QXEscapeOption::kStripCr).DetachStr();
        line += '"';
    } else if (!answer.empty()) {
        line += ' ';
        line += answer;
    }
    NetMsg command(MessageType::kWebCommandText);
    command.PutString(line);
    Deliver(std::move(command));
}

void WebPrompts::AnswerAlert(const WebPrompt& prompt, std::optional<std::string_view> choice) {
    if (!choice && !prompt.choices.empty()) return;
    NetMsg answer(MessageType::kAlert);
    answer.PutLong(static_cast<uint32_t>(prompt.id));
    answer.PutString(choice ? *choice : std::string_view());
    Deliver(std::move(answer));
}

bool WebPrompts::AnswerInput(WebPrompt& prompt, std::string_view value, bool isEmpty, PromptAnswerer answerer) {
    const uint32_t request = static_cast<uint32_t>(prompt.id);
    const InputTypes types = prompt.types;
    if (isEmpty && types.Has(InputType::kNull)) {
        Deliver(PromptAnswerMessage({.object = {}}, request));
        return true;
    }
    ServerClient* client = link.Client();
    if (!client) return true;
    if (IsListPrompt(prompt.source)) {
        if (prompt.choices.empty()) {
            const ClientTicket ticket(*client);
            std::vector<std::string> names = PromptChoiceNames(*client, request, value);
            if (!ticket.Find()) return true;
            if (names.size() > 1 || (names.size() == 1 && answerer == PromptAnswerer::kServerList && value.empty())) {
                prompt.choices = std::move(names);
                const int32_t id = prompt.id;
                Add(std::move(prompt));
                if (const auto back = std::ranges::find(open, id, &WebPrompt::id); back != open.end()) Send(*back);
                return false;
            }
        }
        const ClientTicket ticket(*client);
        const RootedValue named(PromptChoiceNamed(*client, request, value));
        if (!(client = ticket.Find())) return true;
        // Nothing of the list is named: the proc waits on, as it would for a program that gave no answer.
        if (named->IsNull() && !types.Has(InputType::kNull)) return true;
        HoldClientValue(*client, named.Get());
        Deliver(PromptAnswerMessage({.object = EncodeObjectCode(named.Get())}, request));
        return true;
    }
    if (types.Has(InputType::kNum)) {
        if (const std::optional<float> number = WholeNumber(value)) {
            Deliver(PromptAnswerMessage({.kind = ArgumentKind::kNumber, .number = *number}, request));
        } else if (types.Has(InputType::kNull)) {
            Deliver(PromptAnswerMessage({.object = {}}, request));
        } else {
            Deliver(PromptAnswerMessage({.kind = ArgumentKind::kNumber, .number = 0}, request));
        }
        return true;
    }
    if (types.Has(kTextAnswerTypes)) {
        Deliver(PromptAnswerMessage({.kind = ArgumentKind::kText, .text = value}, request));
        return true;
    }
    if (types.Has(kRawAnswerTypes)) {
        Deliver(PromptAnswerMessage({.kind = ArgumentKind::kRawText, .text = value}, request));
        return true;
    }
    if (types.Has(kFileAnswerTypes)) {
        const uint32_t file = link.BrowserFileId(value);
        if (file == ClientLink::kNoBrowserFile) {
            NetMsg again(MessageType::kWebPromptAnswer);
            again.PutLong(request);
            again.PutString(value);
            // Without the file the question is given up, so that the world hears of it rather than waits on.
            NetMsg giveUp(MessageType::kCancelRequest);
            giveUp.PutLong(request);
            Add(std::move(prompt));
            link.AskBrowserForFile(value, std::move(again), std::move(giveUp));
            return false;
        }
        Deliver(PromptAnswerMessage({.object = {ObjectCodeKind::kResource, file}}, request));
    }
    return true;
}

}  // namespace orvak::server
