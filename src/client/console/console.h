#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/console/input_prompts.h"
#include "client/console/prompt_state.h"
#include "net/keys/passwords.h"
#include "utils/scheduling/global_timer.h"

namespace orvak::client {

class ZalkClientCore;
struct CommandRecord;

/// The client's console: a line interpreter whose meaning of a line depends on the prompt state. Before a world is
/// joined it asks for a key, its password and an address; while playing it hands lines to the world. On top of the
/// state lie the open questions, the world's and the client's own, the head of which is asked through a dialog of the
/// front end or, when the front end declines, at the console itself.
///
/// A line that begins with "." and names a console command is that command in every state; "@" begins a key
/// command and "$" a hub command, except while a question is asked. Client thread only; a dialog of the front end may
/// answer from inside the call that opened it.
class Console {
public:
    explicit Console(ZalkClientCore& client);

    // Lines.

    /// True when the line was taken.
    bool InterpretLine(std::string_view text, bool echo, bool promptOptional, bool skipBuiltins);
    bool RunLine(std::string_view text) { return InterpretLine(text, false, false, false); }
    /// A password that a script gives, which is never taken for a command.
    bool EnterPassword(std::string_view password) { return RunStateLine(password, false, false, false); }
    /// While a line typed by the person runs.
    bool typedByUser = false;
    /// Whether a line that the player sends keeps the world's word: it begins with what a world left in the input
    /// line, which it then uses up, or with the world's command prefix that the front end was offered for the line.
    bool KeepsWorldsWord(std::string_view line);
    /// Puts the text into the front end's input line. On a world's word, a line that begins with it is the world's.
    void PutInputLine(std::string_view text);

    // States.

    PromptState State() const { return state; }
    void SetPromptState(PromptState newState);
    PromptState resumeState = PromptState::kKey;
    /// Back to the resume state, as "resume" does.
    void Resume();
    void RefreshPrompt(bool forced);
    void HidePrompt() { promptHidden = true; }
    void UnhidePrompt();
    /// The state's default, when it is offered for the input line.
    std::optional<std::string> DefaultPromptText();
    bool EchoOfState() const;

    /// The line that runs once the console reaches the address state.
    void SetPendingLine(std::optional<std::string_view> text, bool keepJoin);
    void RunPendingLine();

    // The command prefix shown in the playing prompt.

    const std::string& CommandPrefix() const { return commandPrefix; }
    void SetCommandPrefix(std::string_view prefix) { commandPrefix = prefix; }
    bool ChatMode() const;
    void SetChatMode(bool on);
    bool MacroMode() const { return commandPrefix == kMacroPrefix; }
    void SetMacroMode(bool on);

    // History.

    static constexpr size_t kHistorySize = 20;
    void EchoCommandLine(std::string_view text);
    std::optional<std::string> RecallHistory(std::string_view text) const;
    /// The n-th newest line; nothing beyond the ring or for an empty slot.
    std::optional<std::string> GetHistory(size_t back) const;

    // Questions.

    void AskQuestion(InputPrompt question);
    void AskUser(std::string_view title, std::string_view message, std::vector<std::string> choices,
                 std::string_view fallback, uint8_t flags, InputPrompt::Callback callback);
    /// The world's question; its answer goes back as a command.
    void AskServerInput(std::string_view title, std::string_view message, std::string_view fallback, uint32_t promptId,
                        std::array<uint32_t, 3> typeData);
    void ShowAlert(std::string_view message, std::string_view title, std::span<const std::string> buttons,
                   int32_t alertId);
    void RemoveServerPrompt(uint32_t promptId);
    void RemovePromptsById(uint32_t promptId, bool asAlert);
    /// All of them, or only those that answer the world.
    void ClearInputPrompts(bool all);
    bool HasQuestion() const { return !questions.empty(); }
    /// Every open question returns to this state when it ends.
    void ResumeQuestionsAt(PromptState resume);
    const InputPrompt* HeadQuestion() const { return questions.empty() ? nullptr : &questions.front(); }
    /// Asks the open question again: its message, or, for a question of the world, a prompt for its answer.
    void PrintQuestion();
    /// Shows the open question: in a dialog of the front end, or else at the console.
    void ShowInputPrompt();

    /// Asks before following a link.
    void AuthorizeLink(std::string_view address);
    /// Asks whether to save a file that the world offers; the answer is the name to save it under, or nothing. The
    /// front end may decide instead, and then answers through the facade by the file's CRC.
    void ConfirmDownload(std::string_view name, uint32_t size, uint32_t crc,
                         std::function<void(std::optional<std::string>)> answer);
    /// Asks whether a file that the player chose to save a download as may be written over; a plain line says no.
    void ConfirmReplaceFile(std::string_view path, std::function<void(bool)> answer);
    /// Asks whether to open a file that the world offers; the front end may decide instead, as for a download.
    void ConfirmOpenFile(std::string_view name, uint32_t size, uint32_t crc, std::function<void(bool)> answer);

    // The executor of chosen commands.

    void ExecuteCommandRecord(std::string_view text, const CommandRecord* record, bool echo);

    /// Forgets the session's texts, when the client is closed.
    void Clear();

    // What the options and the world set.

    bool echoCommands = false;
    bool rawText = false;
    bool walk = false;
    bool telnetLocalEcho = false;
    std::string playingPromptText;
    std::string defaultPrefix;
    std::string lastAddress;
    /// The level of the passwords that a scripted login passes, for the length of its call.
    PwordCryptLevel scriptedLevel = PwordCryptLevel::kPlain;

private:
    static constexpr std::string_view kMacroPrefix = ".alt ";

    bool RunStateLine(std::string_view text, bool echo, bool promptOptional, bool skipBuiltins);
    bool RunConsoleCommand(std::string_view text, bool echo, bool promptOptional);
    bool RunKeyCommand(std::string_view text);
    void CreateLocalKey(std::string_view name);
    bool RunHubCommand(std::string_view text);
    /// The hub prompt's "write": asks for the page's text, for the key or the last one paged.
    void PageKey(std::string_view key);
    void AskPageText(const std::string& key, std::string_view typed);
    bool RunDebugCommand(std::string_view text);
    void RunAddressLine(std::string_view text);
    void RunPasswordLine(std::string_view text);
    void RunOldPasswordLine(std::string_view text);
    void RunNewPasswordLine(std::string_view text);
    bool RunConnectedLine(std::string_view text, bool echo, bool promptOptional, bool skipBuiltins);
    void RunConnectingLine(std::string_view text);
    void ConnectToAddress(std::string_view address);
    std::optional<std::string> EmptyLineDefault();
    void ConfigureCommand(std::string_view argument);

    void RecordHistory(std::string_view text);
    void PrintHistory() const;

    bool AnswerInputPrompt(std::string_view text, bool promptOptional);
    /// Whether the line is the default answer of the open question, as a world chose it.
    bool IsWorldsDefault(std::string_view line) const;
    /// A command that a world's word gives files of this machine: it goes once the player says yes to a question that
    /// names their real paths. A reply to the world's question ends that question now, and is no value on a no.
    void AskBeforeSendingFiles(std::string_view text, const CommandRecord& record);
    void PopInputPrompt();
    void AnswerServerPrompt(const InputPrompt& question, std::string_view answer, bool promptOptional);
    /// False when a world's word gives the command an argument that it may not, or that the player must agree to.
    bool ArgumentsMayGo(std::string_view text, const CommandRecord& record);
    /// Answers the world's question with the record's one value, or with none.
    void SendPromptReply(const CommandRecord& record);

    ZalkClientCore& client;
    PromptState state = PromptState::kKey;
    bool promptHidden = false;
    /// The question state's bytes follow the open question.
    bool questionEcho = true;
    bool questionDefaultInLine = true;
    std::optional<std::string> lastPrompt;

    std::optional<std::string> pendingLine;
    /// The pending line came from a world's word, which it keeps when it runs.
    bool pendingIsWorlds = false;
    /// What a world's word left in the input line, until a line uses it up or another text replaces it.
    std::optional<std::string> worldsInputText;
    /// The front end was offered the world's command prefix for the input line.
    bool worldsPrefixOffered = false;
    /// A key that is not stored here, whose password is asked for.
    struct PendingKeyLogin {
        std::string name;
        std::string domain;
    };
    std::optional<PendingKeyLogin> pendingKeyLogin;
    std::optional<std::string> newPasswordEntry;
    std::string lastPagedKey;

    std::string commandPrefix;
    std::array<std::string, kHistorySize> history;
    std::array<bool, kHistorySize> historyUsed{};
    uint8_t newestHistory = 0;

    std::deque<InputPrompt> questions;
    GlobalTimer dotsTimer;
};

}  // namespace orvak::client
