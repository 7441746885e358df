#pragma once

#include <span>
#include <string_view>

#include "net/protocol/to_server.h"
#include "server/players/commands/typed_names.h"
#include "server/players/output/client_sending.h"
#include "server/procs/reply_waits.h"

// Questions that a proc puts to a player or to the player's program, and their answers. Only the client that was asked
// can answer. Programs answer even a request that has been withdrawn, and those answers are ignored; a program that
// answers what it was never asked, or answers twice, is let go.

namespace orvak::server {

/// Makes the running proc wait for the client's answer to the request with this id, which came from
/// `NextReplyWaitSlot`.
void WaitForClient(const ServerClient& client, WaitKind kind, uint32_t request, CallFlags flags = {},
                   Value data = kNullValue);

/// Sends `request` under a fresh id, and waits. Does nothing when the client's program answers no such thing.
template <typename Request>
void AskClient(ServerClient& client, WaitKind kind, Request request, CallFlags flags = {}) {
    if (!client.link || !client.AnswersRequests()) return;
    const uint32_t id = request.request = NextReplyWaitSlot();
    SendToClient(client, std::move(request));
    WaitForClient(client, kind, id, flags);
}

struct PromptTexts {
    std::string_view title;
    std::string_view question;
    std::string_view defaultText;
};

// These are false, and do not wait, while the player has no mob yet or is leaving.

[[nodiscard]] bool AskPrompt(ServerClient& client, const PromptTexts& texts, ArgumentRule rule, Value candidates);
[[nodiscard]] bool AskAlert(ServerClient& client, std::string_view message, std::string_view title,
                            std::span<const Value> buttons);

/// `client.Import()`.
void AskForSavefile(ServerClient& client, std::string_view name, CallFlags flags);

/// An answer that the prompt does not allow has the prompt sent again.
void TakePromptAnswer(ServerClient& client, const to_server::PromptAnswer& answer);
void TakeAlertAnswer(ServerClient& client, const to_server::AlertAnswer& answer);
void TakeWindowAnswer(ServerClient& client, const to_server::WindowAnswer& answer);
void TakePageStatus(ServerClient& client, const to_server::PageStatus& answer);
void TakeFileReceipt(ServerClient& client, const to_server::FileReceived& answer);
void TakeTextMeasure(ServerClient& client, const to_server::TextMeasured& answer);
void TakeSoundReport(ServerClient& client, const to_server::SoundReport& answer);
void TakeRendering(ServerClient& client, const to_server::Rendered& answer);
void TakePlatformAnswer(ServerClient& client, const to_server::PlatformAnswer& answer);

/// Looks for the text among the choices of the client's prompt.
void AnswerPromptName(ServerClient& client, uint32_t request, std::string_view text, NamePurpose purpose);

/// For a player who cannot look a prompt's choices up itself: the names among them that the text could be completed
/// to, and the one that it names (null for none). Asking a datum its name runs script code.
std::vector<std::string> PromptChoiceNames(ServerClient& client, uint32_t request, std::string_view text);
OwnedValue PromptChoiceNamed(ServerClient& client, uint32_t request, std::string_view text);

}  // namespace orvak::server
