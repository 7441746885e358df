#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "net/protocol/to_client.h"
#include "server/links/telnet/prompt_record.h"
#include "server/links/telnet/telnet_text_printer.h"

namespace orvak::server {

/// Plays a game client's part on behalf of a terminal: shows the world's messages as text, and turns typed lines into
/// commands and answers. Questions are answered in the order in which they were asked.
class TelnetSession {
public:
    class Peers {
    public:
        virtual void WriteToTerminal(std::string_view bytes) = 0;
        /// May call `Show` before it returns.
        virtual void SendToWorld(MessageView message) = 0;

    protected:
        ~Peers() = default;
    };

    explicit TelnetSession(Peers& peers) : peers(peers) {}

    /// Clears the screen, and forgets the questions of an earlier world.
    void Greet();
    void SetWindowWidth(uint16_t width) { printer.SetWindowWidth(width); }

    /// Ignores what a terminal has no use for.
    void Show(MessageView message);
    void HandleLine(std::string_view line);

    /// Shows the oldest question, or else the command prompt, unless it is on the screen already.
    void RefreshPrompt(std::string_view commandPrompt);

private:
    template <typename Fields>
    void Show(ByteView body, void (TelnetSession::*show)(const Fields&));
    void ShowText(const to_client::Text& text) { PrintToTerminal(text.value); }
    void ShowPrompt(const to_client::Prompt& prompt) { Ask(PromptRecord(prompt)); }
    void ShowAlert(const to_client::Alert& alert);
    void ShowCompletions(const to_client::Completions& completions);
    void FinishLookup(const to_client::LookupResult& result);
    void Withdraw(const to_client::CancelRequest& cancel);
    void RunScripts(const to_client::ClientScripts& scripts);

    void Ask(PromptRecord prompt);
    void AnswerPrompt(std::string_view line);
    void LookUp(PromptRecord& prompt, std::string_view typed);
    void AskForChoices();
    void PrintChoices(const PromptRecord& prompt);
    void CloseOldestPrompt(const Message& answer);
    void ShowPromptState();
    void PrintToTerminal(std::string_view text);

    Peers& peers;
    TelnetTextPrinter printer;
    std::deque<PromptRecord> prompts;
    bool hidesTyping = false;
    bool needsPromptLine = false;
};

}  // namespace orvak::server
