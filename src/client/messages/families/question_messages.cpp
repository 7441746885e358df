// The world's questions: its input prompts and its alerts, which the console asks.

#include <string>
#include <vector>

#include "client/messages/message_reading.h"
#include "net/protocol/to_client.h"

namespace orvak::client {
namespace {

void HandlePrompt(ZalkClientCore& client, const NetMsg& message) {
    const std::optional<to_client::Prompt> prompt = ReadMessage<to_client::Prompt>(client, message);
    if (!prompt) return;
    const uint32_t rangeAndSource = prompt->range | static_cast<uint32_t>(prompt->source) << 8;
    client.console.AskServerInput(prompt->title, prompt->question, prompt->defaultText, prompt->request,
                                  {prompt->types.Bits(), rangeAndSource, 0});
}

void HandleAlert(ZalkClientCore& client, const NetMsg& message) {
    const std::optional<to_client::Alert> alert = ReadMessage<to_client::Alert>(client, message);
    if (!alert) return;
    const std::vector<std::string> buttons(alert->buttons.begin(), alert->buttons.end());
    // Its buttons are the world's word, the first of which an empty line takes.
    const WorldsWord spoken(client);
    client.console.ShowAlert(alert->message, alert->title, buttons, static_cast<int32_t>(alert->request));
}

constexpr MessageHandler kRows[] = {
    {MessageType::kPrompt, HandlePrompt},
    {MessageType::kAlert, HandleAlert},
};

}  // namespace

extern const MessageFamily kQuestionMessages = kRows;

}  // namespace orvak::client
