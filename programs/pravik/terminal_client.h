#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/zalk_client_server.h"
#include "icon_store.h"
#include "macro_keys.h"
#include "map_window.h"
#include "plain_text.h"
#include "platform/io/input_during_waits.h"
#include "platform/io/signal_watch.h"
#include "text_map.h"
#include "utils/scheduling/global_timer.h"

namespace pravik {

/// The client in a terminal: what the world and the client say goes to standard output as plain text (with its bold,
/// underline and colours when standard output is a terminal), the prompts too, and each line of standard input goes to
/// the console. Standard input that is no terminal works the same way, so scripts can drive it; its end quits. Dialogs
/// are not offered, so the console asks every question itself.
///
/// A compiled world that it is told to open runs inside it; that world's log goes to standard error.
class TerminalClient final : public orvak::ZalkClientServer {
public:
    /// With `debug` the library's debug lines go to standard error; without, they are dropped.
    explicit TerminalClient(bool debug = false);
    ~TerminalClient() override;

    /// Logs in as a guest, connects when given an address, and returns when the client has shut down, or when the
    /// session with that address ends. With a display the map is shown in a window; `saveFrame` names a PNG file for
    /// the last frame that it drew. False when the address was given and no session with it began or the world
    /// dropped it, or the frame could not be saved.
    [[nodiscard]] bool Run(std::optional<std::string_view> address, const std::string& saveFrame = {});
    /// The signal that ended pravik, asking it to stop, when one did.
    std::optional<int> Interruption() const { return interruption; }

private:
    void OnSignal(orvak::platform::Signal signal);
    void ReadInput();
    /// What one read of standard input found: nothing yet, some text, which it adds to `pending`, or the end.
    enum class InputRead : uint8_t { kNothing, kText, kEnded };
    InputRead ReadTyped();
    /// Takes each whole line of `pending`, in order.
    void TakeTypedLines();
    /// Standard input has ended: what is left of its last line is taken, and the client quits after the lines held.
    void EndInput();
    /// Standard input, heard while the world that pravik runs holds the thread in a wait: a ".quit" among the lines
    /// cuts the wait short at once, as a signal does, and the lines are taken in order once the wait is over. False
    /// once the input has ended.
    bool HearDuringWait();
    void TakeLine(std::string_view line);
    void PrintPanelChanges();
    void PrintTextMap();
    void AwaitSession(std::string_view address);
    void CheckSession();
    /// The console came back to its address prompt in the session that pravik was started into: the session is over,
    /// unless the console went on at once to an address that it follows, such as a world's link.
    void EndOrFollowSession();
    void AwaitQuiet();
    /// Takes the next line typed ahead, once the world is silent or the line has waited long enough.
    void TakeHeldLine();
    /// Ends pravik for the player, forgetting the lines typed ahead; the client closes the link first, for a few
    /// seconds at most, or at once when asked a second time or while the session has yet to begin.
    void Quit();
    /// A ".quit" is held behind other lines before the session has begun: a session that has not begun within a
    /// moment is not waited for, and pravik quits.
    void BoundStartByQuit();
    /// Ends pravik without waiting for the world to close the link, unless it is a world that pravik runs.
    void EndWithoutGoodbye();
    void GiveUpSession(std::string_view reason);
    /// The session that pravik was started into has ended: it says why, unless the world said goodbye as a game
    /// ends, and quits.
    void EndStartedSession();
    /// Writes to the terminal above the prompt; a text that is not `TerminalText` yet has its controls left out.
    void Print(const TerminalText& text);
    void Print(std::string_view text) { Print(TerminalText(text)); }
    /// Prints the prompt that waits for a typed line, which stays on the terminal's last line.
    void ShowPrompt();
    /// There is a prompt or an input line to show on the terminal's last line.
    bool HasPromptLine() const;
    /// The input line stands after the prompt: at a terminal, while no question is asked.
    bool ShowsInputLine() const;
    /// The prompt is drawn again once the client has done what it is doing: a prompt that it ends meanwhile, as the
    /// closing link ends the question asked, is not drawn at all.
    void RedrawPrompt();
    /// The prompt is over, and the next one is news even where it reads the same.
    void ForgetPrompt();
    void SetTerminalEcho(bool on);

    // Text.

    void Output_CIO(std::string_view text, std::string_view control) override;
    /// A terminal has no browser: the page is printed as the world's other text is, and closing one prints nothing.
    void Browse_CIO(std::optional<std::string_view> document, std::string_view) override {
        if (document) Output_CIO(*document, {});
    }
    void OutputObject_CIO(orvak::CidKind, uint32_t, std::string_view) override {}
    void ForwardText_CIO(std::string_view text) override { Output_CIO(text, {}); }
    void PutsHtml_CIO(std::string_view text) override;
    void PutsStatus_CIO(std::string_view text) override;
    void Puts_CIO(std::string_view text, bool failure) override;
    void EchoCommand_CIO(std::string_view) override {}
    void PutsDebug_CIO(std::string_view text) override;
    void ForwardSessionText_CIO(std::string_view text) override { Output_CIO(text, {}); }

    // The connection.

    void ReconnectStarted_CIO() override {}
    void ClientCleared_CIO() override;
    void AddressListChanged_CIO() override {}
    void SetWorldInfo_CIO(std::string_view, uint32_t) override {}
    void OpenUrl_CIO(std::string_view address) override;
    /// The console tells the front end why a session ended; a terminal has no other controls.
    bool Control_CIO(std::string_view control, bool) override;
    void ShowClient_CIO(bool) override {}
    void ClientShutdown_CIO() override { finished = true; }
    void TickDone_CIO() override { CheckSession(); }
    bool AllowGuestLogin_CIO() override { return false; }
    void LoginResult_CIO(bool, bool) override {}
    bool KeyFileNotice_CIO(int, std::optional<std::string_view>) override { return false; }
    bool HubQuery_CIO(std::string_view, std::string_view) override { return false; }
    bool HubFailed_CIO(std::string_view) override { return false; }
    bool GameNotice_CIO(uint32_t, std::string_view) override { return false; }

    // The interface: a terminal has none of it, and the window only the maps.

    void SetInterfaceParams_CIO(std::string_view, std::span<const std::string_view>) override {}
    /// A terminal has no controls: every parameter asked about is empty.
    void GetInterfaceParams_CIO(std::string_view, std::span<std::string> values) override {
        for (std::string& value : values) value.clear();
    }
    std::string InterfaceExists_CIO(std::string_view) override { return {}; }
    void CloneInterfaceElement_CIO(std::string_view, std::string_view) override {}
    void ShowInterfaceElement_CIO(std::string_view, bool) override {}
    /// The window shows the secondary map controls that the world's screen objects fill.
    void SetMapView_CIO(std::string_view mapId, const orvak::MapViewRecord& view) override {
        if (window && !mapId.empty()) window->ShowControl(mapId, view.width, view.height);
    }
    void SetIconSize_CIO(uint16_t, uint16_t, uint8_t) override {}
    void SetSessionExtra_CIO(uint8_t) override {}
    void SetNormalMap_CIO(uint8_t) override {}
    void SetWorldByte2_CIO(uint8_t) override {}
    void SetWorldByte1_CIO(uint8_t) override {}
    void LoadSkin_CIO(std::optional<std::string_view>, std::optional<std::string_view>, uint16_t) override {}
    void Notice_CIO(uint16_t) override {}
    void UIAction_CIO(uint32_t, uint32_t, std::string_view) override {}
    void SetPrompt_CIO(std::string_view prompt, std::string_view second, bool echo) override;
    void RefreshStatPanels_CIO() override;
    void EnumShownCids_CIO(const std::function<void(orvak::Cid)>&) override {}
    int16_t ConsoleWidth_CIO() override { return 80; }
    int OptionList_CIO(std::vector<std::string>&, std::vector<std::string>&) override { return 0; }
    bool SetOption_CIO(int, std::string_view) override { return false; }
    bool UnknownOption_CIO(std::string_view) override { return false; }
    /// Without a window the map is still built as it changes, so that the client knows what the player sees, and
    /// printed in text whenever it changes.
    void Redraw_CIO() override;
    /// The input line of a terminal is the start of the next command typed: it is shown after the prompt, where the
    /// player goes on typing, or printed on a line of its own when the input is no terminal. A question asked
    /// meanwhile is answered on its own, and the input line waits for the command after it.
    void SetInputText_CIO(std::string_view text) override;
    void AddMacroKey_CIO(std::string_view key, std::string_view description, std::string_view returnText,
                         bool oldStyle) override;
    void SetMousePointers_CIO(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {}

    // Questions go to the console: every dialog is declined, which has the console ask at the prompt.

    int AlertBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view, bool) override {
        return DeclineDialog({.fallback = std::string(fallback), .isAlert = true});
    }
    int FileBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view, bool allowNull,
                    bool, bool, bool) override {
        return DeclineDialog({.fallback = std::string(fallback), .allowsNone = allowNull});
    }
    int TextBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view,
                    bool allowNull) override {
        return DeclineDialog({.fallback = std::string(fallback), .allowsNone = allowNull});
    }
    int PasswordInputBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view,
                             bool allowNull) override {
        return DeclineDialog({.fallback = std::string(fallback), .allowsNone = allowNull});
    }
    int ListBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view,
                    bool allowNull) override {
        return DeclineDialog(
            {.fallback = std::string(fallback), .allowsNone = allowNull, .isChoice = true, .fallbackIsWord = true});
    }
    int ColorBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view,
                     bool allowNull) override {
        return DeclineDialog({.fallback = std::string(fallback), .allowsNone = allowNull});
    }
    int NumberBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view, bool allowNull,
                      float, float) override {
        return DeclineDialog({.fallback = std::string(fallback), .allowsNone = allowNull});
    }
    int MessageTextBox_CIO(std::string_view, std::string_view, std::string_view fallback, std::string_view,
                           bool allowNull) override {
        return DeclineDialog({.fallback = std::string(fallback), .allowsNone = allowNull});
    }
    /// The question is over without an answer, as when the world withdraws it or the link closes: its prompt is gone.
    void CloseDialog_CIO() override {
        question = {};
        choices.clear();
        choicesCut = false;
        openPrompt = {};
    }
    /// What the console is about to ask at the prompt, as the dialog that it offered first was told.
    struct Question {
        /// The default answer as the console takes it.
        std::string fallback;
        /// It may be answered with no value, which the line ".none" gives where an empty line takes the default.
        bool allowsNone = false;
        /// It is answered by one of a list of names.
        bool isChoice = false;
        bool isAlert = false;
        /// The default is written as a word of a command, with "-" for its spaces.
        bool fallbackIsWord = false;
    };
    int DeclineDialog(Question asked) {
        asked.fallbackIsWord = asked.fallbackIsWord || asked.isAlert;
        question = std::move(asked);
        return 0;
    }
    void ShowCompletions_CIO(std::span<const std::string_view> names) override;
    void NestedCompletions_CIO(std::span<const std::string_view> names) override { ShowCompletions_CIO(names); }
    void SetCompletion_CIO(uint32_t position, std::string_view text) override;
    bool ConfirmLink_CIO(std::string_view) override { return false; }
    /// A terminal opens no files: one that the world sends to be opened is kept, and the player told where.
    bool ConfirmOpenFile_CIO(std::string_view, uint32_t, uint32_t crc) override;
    bool ConfirmDownload_CIO(std::string_view, uint32_t, uint32_t) override { return false; }

    // Files, icons and sounds: a terminal shows none of them.

    void RunFile_CIO(std::string_view file, uint32_t size, uint32_t, uint8_t, std::string_view name) override;
    void OutputFile_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view, std::string_view) override {}
    void BrowseFile_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view, std::string_view) override {}
    void BrowseResource_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view) override {}
    void ResourceFile_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view) override {}
    void DownloadProgress_CIO(uint32_t, uint32_t, uint32_t) override {}
    void DownloadDone_CIO(uint32_t, bool) override {}
    void UploadProgress_CIO(uint32_t, uint32_t, uint32_t) override {}
    void UploadDone_CIO(uint32_t, bool) override {}
    void TransferActivity_CIO() override {}
    orvak::QXIcon* GetIconObject_CIO(uint32_t resource) override { return icons.Get(resource); }
    void ReleaseIcon_CIO(uint32_t resource, bool) override { icons.Release(resource); }
    void IconLoaded_CIO(uint32_t resource) override { icons.Loaded(resource); }
    orvak::QXIcon* FindIconObject_CIO(uint32_t resource) override { return icons.Find(resource); }
    /// Pictures of single objects are drawn with the frames that pravik keeps of the loaded icons.
    bool Render_CIO(orvak::client::MapIconList* list, orvak::PixBits& image) override;
    std::pair<int, int> IconSize_CIO(uint32_t) override { return {32, 32}; }
    void LoadSound_CIO(uint32_t, uint8_t, std::FILE*, uint32_t) override {}
    void PlaySound_CIO(const orvak::Sound&) override {}
    void StopAllSounds_CIO() override {}

    // The hosted world: its log goes to standard error, and it may not reach beyond its files.

    void PutsLog_SIO(std::string_view text) override;
    /// The library's debug lines come here while the client runs, whether or not it runs a world.
    void PutsDebug_SIO(std::string_view text) override { PutsDebug_CIO(text); }
    void PagerStatus_SIO(std::string_view) override {}
    void CgiPuts_SIO(std::string_view) override {}
    void CgiWrite_SIO(std::span<const uint8_t>) override {}
    /// Nor does it start other worlds as programs of their own, which would reach beyond them: its log says so.
    std::optional<uint32_t> StartServerProcess_SIO(std::string_view, std::string_view, std::span<const std::string>,
                                                   std::span<const std::string>) override {
        PutsLog_SIO("pravik starts no other world for the world that it runs; run the world with tolvane for that\n");
        return std::nullopt;
    }
    std::optional<uint32_t> StartShellCommand_SIO(std::string_view) override { return std::nullopt; }
    orvak::CommandStatus PollShellCommand_SIO(uint32_t) override { return {}; }
    void CancelShellCommand_SIO(uint32_t) override {}
    void BeforeExternalProcess_SIO() override {}
    void AfterExternalProcess_SIO() override {}
    uint32_t GetProcessId_SIO() override;
    bool AskPermission_SIO(std::string_view, std::string_view, orvak::PermissionCallback answer) override;
    orvak::LibraryAccess LibraryAccess_SIO() override { return orvak::LibraryAccess::kStopLoading; }
    void ServerStopping_SIO() override {}
    /// The player is told where others may join the world that pravik runs, once its port is open.
    void PortStatus_SIO(int32_t port, orvak::WorldVisibilityEnum visibility) override;
    void SafetyLevel_SIO(orvak::ServerSafetyLevel) override {}
    void UserCount_SIO(uint32_t) override {}
    void UserEvent_SIO(std::string_view, orvak::UserEvent) override {}
    void HubLoginStatus_SIO(bool, bool) override {}
    void ReachabilityResult_SIO(bool, int32_t) override {}
    void HubUpdateAvailable_SIO(std::string_view, std::string_view) override {}
    void StatusReport_SIO(std::string_view text) override { PutsLog_SIO(text); }
    void ProfileResults_SIO(bool, std::span<const orvak::ProfileInfo>) override {}

    orvak::platform::SignalWatch signals;
    orvak::GlobalTimer fileReader;
    /// Standard input as the world's waits hear it, while it is watched.
    std::optional<orvak::platform::InputDuringWaits> inputDuringWaits;
    /// Takes the lines heard during a wait, once the event loop runs again.
    orvak::GlobalTimer heardLines;
    /// The input ended during a wait.
    bool heardEnd = false;
    IconStore icons{[this](bool freeing, size_t bytes) { ReportIconMemory(*this, freeing, bytes); }};
    /// The keys that the world's client script binds, which the window passes to its macros.
    MacroKeys macroKeys;
    /// The map's window, while there is a display; then `frames` draws it.
    std::unique_ptr<MapWindow> window;
    orvak::GlobalTimer frames;
    /// The topic of a line that asks for help, or none when the line is something else.
    static std::optional<std::string_view> HelpTopicOf(std::string_view line);
    /// The default that the console offers for the input line of the question it asks, when it has one.
    std::optional<std::string> OfferedDefault() const;
    /// The console asks a question at the prompt, one that is answered by a line and not by a choice of buttons.
    bool AtQuestion() const;
    /// The console asks a question of any kind at the prompt.
    bool Asking() const { return AtQuestion() || !GetQuestionChoices().empty(); }
    /// Prints the answers that the question being asked offers, once they are known: its own, or those that the world
    /// lists for an empty answer.
    void OfferChoices();
    /// Takes the answers of the question being asked that the console knows.
    void LoadChoices();
    /// The prompt as the player reads it: the question's title, text and default read as the world's text is.
    std::string ShownPrompt(std::string_view prompt, std::string_view second,
                            const std::optional<std::string>& offered) const;
    void PrintChoices();
    /// A line typed at a question of known answers that names none of them refuses a question that may be refused and
    /// is then run as a command; any other question is asked again with its answers. True when the line was taken so.
    bool TakeUnnamedChoice(std::string_view line);

    std::string pending;
    /// What the client put into the input line, which the next line typed goes on from.
    std::string inputLine;
    /// The line typed last, as the console was given it.
    std::string lastTyped;
    std::string lastPrompt;
    /// The prompt of a terminal, as it is printed, and whether it stands on the last line now.
    TerminalText openPrompt;
    bool promptShown = false;
    bool interactive = false;
    bool debug = false;
    /// Standard output is a terminal, which shows the styles of text.
    bool styled = false;
    bool echoing = true;
    bool inputEnded = false;
    bool finished = false;
    /// The question asked last.
    Question question;
    /// An answer of the question being asked: as the console names it, and as the player reads it.
    struct Choice {
        std::string given;
        std::string shown;
    };
    /// The answers of the question being asked, as far as they are known, in the order that they came.
    std::vector<Choice> choices;
    /// The world's list of them was cut short.
    bool choicesCut = false;
    void SetChoices(std::span<const std::string_view> names);
    /// The default of the question as the player reads it.
    std::string ShownDefault(std::string_view fallback) const;
    /// The choice that a typed line names; with several, it says which, and with none, nothing.
    enum class ChoiceMatch : uint8_t { kNone, kOne, kSeveral };
    ChoiceMatch MatchChoice(std::string_view line, std::string& given);
    /// Where the world's list of a question's answers, asked for by completing an empty answer, has got to.
    enum class ChoiceListing : uint8_t { kNone, kAsked, kShown };
    ChoiceListing listing = ChoiceListing::kNone;
    orvak::GlobalTimer listWait;
    /// The files that the world sent to be opened, taken once the question about them is over.
    std::vector<uint32_t> filesToKeep;
    orvak::GlobalTimer fileKeeper;
    /// Lines typed while the world lists a question's answers.
    std::vector<std::string> linesAfterList;
    /// The world's list is over: the lines typed meanwhile are taken.
    void EndListing();

    /// The line whose last word a tab asked to complete.
    std::string completing;
    orvak::GlobalTimer panelPrint;
    orvak::GlobalTimer promptDraw;
    /// What the panels showed when they were printed last, so that only changes are printed.
    std::vector<std::string> shownLines;
    std::vector<std::string> shownPanels;
    std::vector<std::string> shownVerbs;
    TextMapPrinter textMap;

    /// The address given on the command line, until its session begins or fails. Meanwhile the console's own
    /// prompts are not printed, since nobody answers them, and typed lines wait for the world.
    std::optional<std::string> awaitedAddress;
    std::vector<std::string> heldLines;
    orvak::GlobalTimer answerWait;
    /// Runs while lines typed ahead wait for the world to fall silent.
    orvak::GlobalTimer quiet;
    /// Runs while a line typed ahead waits: a world that never falls silent still gets it, in a while.
    orvak::GlobalTimer quietLimit;
    /// Runs while a ".quit" typed behind other lines waits for the session to begin.
    orvak::GlobalTimer quitBeforeStart;
    bool linkAsked = false;
    /// The address given on the command line, once its session has begun; pravik ends with it. A world's link that
    /// the console follows takes its place.
    std::optional<std::string> startedInto;
    orvak::GlobalTimer sessionEndCheck;
    /// The address that the console said it connects to last.
    std::string connectingTo;
    /// Why the console last said a session ended.
    std::string endReason;
    /// The session that pravik was started into has ended, and pravik with it.
    bool sessionOver = false;
    /// The player typed an address: the session that it leaves is ending, and its end is no news.
    bool leavingSession = false;
    bool attemptStarted = false;  ///< The console began its attempt to connect to the awaited address.
    bool attemptFailed = false;   ///< The console said that its attempt to connect failed.
    bool sessionFailed = false;
    /// The player or a signal ended pravik: nothing more that is typed is taken.
    bool quitting = false;
    /// Runs while the client closes the link after the player quit, for as long as pravik waits for that.
    orvak::GlobalTimer quitWait;
    std::optional<int> interruption;
};

}  // namespace pravik
