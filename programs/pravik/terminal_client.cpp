#include "terminal_client.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <unordered_set>
#include <utility>

#include "list_drawing.h"
#include "plain_text.h"
#include "platform/io/event_loop.h"
#include "platform/io/stop_request.h"
#include "shown_lines.h"
#include "utils/addresses/url_parts.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace pravik {

using namespace orvak;

namespace {

constexpr size_t kReadSize = 4096;
constexpr std::chrono::milliseconds kFileReadInterval{50};
constexpr std::chrono::milliseconds kFrameInterval{40};
/// How often the panels are printed at most.
constexpr std::chrono::milliseconds kPanelPrintInterval{250};
/// How long a world given on the command line may take to begin the session.
constexpr std::chrono::seconds kAnswerWait{30};
/// How long the world must have been silent before a line typed ahead of the session is taken.
constexpr std::chrono::milliseconds kQuietWait{300};
/// The longest that a line typed ahead waits for that silence.
constexpr std::chrono::seconds kMostQuietWait{1};
/// The line that ends pravik, whatever else it waits for.
constexpr std::string_view kQuitCommand = ".quit";
/// How long a world may take to close the link once the player quits, before pravik leaves it.
constexpr std::chrono::seconds kMostQuitWait{3};
/// How long a ".quit" typed behind other lines waits for the session to begin, so that the lines before it are typed
/// into the session first. A world that has not begun it by then is left without them.
constexpr std::chrono::seconds kMostStartWaitAfterQuit{2};
/// The line that answers a question with no value.
constexpr std::string_view kNoAnswer = ".none";

/// A terminal host has no goodbye of its own: it ends a session by closing the link.
bool IsTerminalHost(std::string_view address) {
    return address.starts_with("telnet:") || address.starts_with("irc:");
}

/// Whether the console connects to the address by starting the world of that file inside pravik.
bool StartsOwnWorld(std::string_view address) {
    UrlParts parts;
    return parts.Parse(address) && parts.kind == UrlKind::kWorldFile;
}

bool IsQuit(std::string_view line) {
    return EqualsNoCase(TrimSpace(line), kQuitCommand);
}

/// Every write to the terminal, on either stream, passes here.
void Write(const TerminalText& shown, FILE* stream) {
    const std::string& text = shown.Text();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void Write(std::string_view text, FILE* stream) {
    Write(TerminalText(text), stream);
}

}  // namespace

TerminalClient::TerminalClient(bool debug)
    : signals(platform::EventLoop::Main(), [this](platform::Signal signal) { OnSignal(signal); }),
      interactive(isatty(STDIN_FILENO) != 0),
      debug(debug),
      styled(isatty(STDOUT_FILENO) != 0) {}

TerminalClient::~TerminalClient() {
    SetTerminalEcho(true);
    platform::EventLoop::Main().Unwatch(STDIN_FILENO);
}

bool TerminalClient::Run(std::optional<std::string_view> address, const std::string& saveFrame) {
    if (address) AwaitSession(*address);
    InitClient();
    window = MapWindow::Open(*this, icons, macroKeys, address ? StrCat("pravik ", *address) : "pravik");
    if (window) {
        if (!saveFrame.empty()) window->KeepFrames();
        frames.Start(kFrameInterval, TimerMode::kPeriodic, [this] {
            if (!window->Step()) StartShutdown();
        });
    }
    const bool watched =
        platform::EventLoop::Main().Watch(STDIN_FILENO, {.read = true}, [this](platform::Readiness) { ReadInput(); });
    // A file cannot be watched, and is always ready: it is read a piece at a time instead, and waits leave it alone.
    if (watched) {
        inputDuringWaits.emplace(STDIN_FILENO, [this] { return HearDuringWait(); });
    } else {
        fileReader.Start(kFileReadInterval, TimerMode::kPeriodic, [this] { ReadInput(); });
    }
    if (address) {
        GuestLogin();
        HandleLink(*address);
        linkAsked = true;
    }
    while (!finished) platform::EventLoop::Main().RunOnce();
    inputDuringWaits.reset();
    heardLines.Abort();
    frames.Abort();
    answerWait.Abort();
    quitBeforeStart.Abort();
    quiet.Abort();
    quietLimit.Abort();
    quitWait.Abort();
    listWait.Abort();
    sessionEndCheck.Abort();
    fileKeeper.Abort();
    panelPrint.Abort();
    promptDraw.Abort();
    bool succeeded = !sessionFailed;
    if (window && !saveFrame.empty()) {
        if (const std::optional<std::string> failure = window->SaveFrame(saveFrame)) {
            Write(StrCat("pravik: the last frame could not be saved to ", saveFrame, ": ", *failure, "\n"), stderr);
            succeeded = false;
        }
    }
    window.reset();
    CloseClient();
    return succeeded;
}

void TerminalClient::AwaitSession(std::string_view address) {
    awaitedAddress = std::string(address);
    endReason.clear();
    attemptFailed = attemptStarted = false;
    answerWait.Start(kAnswerWait, TimerMode::kOneShot, [this] {
        GiveUpSession(StrCat("did not answer within ", std::to_string(kAnswerWait.count()), " seconds"));
    });
}

/// The session has begun once the console leaves its own prompts; it failed when the console asks for an address
/// again.
void TerminalClient::CheckSession() {
    // A session that the player quit is no news, however it ends.
    if (quitting) return;
    if (startedInto && UrlPromptIsOn()) {
        // The address prompt is a step on the way to an address that the console follows, which it takes at once.
        if (!sessionEndCheck.IsRunning()) {
            connectingTo.clear();
            sessionEndCheck.Start(std::chrono::milliseconds{0}, TimerMode::kOneShot, [this] { EndOrFollowSession(); });
        }
        return;
    }
    if (!awaitedAddress || !linkAsked) return;
    // The console asks for an address while a world that it hosts starts, too: only a failed attempt ends the wait.
    if (UrlPromptIsOn() && attemptFailed) return GiveUpSession("could not be reached");
    // Until the console tries the address, the console's state is that of the session before it. A session that
    // ends while it logs in ends as one that had begun.
    if (!attemptStarted) return;
    const bool ended = !leavingSession && UrlPromptIsOn() && !endReason.empty();
    if (LoginPromptIsOn() && !ended) return;
    startedInto = std::exchange(awaitedAddress, std::nullopt);
    answerWait.Abort();
    quitBeforeStart.Abort();
    if (ended) return EndStartedSession();
    AwaitQuiet();
}

/// Lines typed ahead of the session are taken one at a time, each once the world has said what it had to say, as
/// somebody who reads before typing would.
void TerminalClient::AwaitQuiet() {
    if (awaitedAddress || (heldLines.empty() && !inputEnded)) return;
    // The world's every word starts the silence again, but a world that never falls silent does not hold the line for
    // good.
    if (!quiet.IsRunning()) quietLimit.Start(kMostQuietWait, TimerMode::kOneShot, [this] { TakeHeldLine(); });
    quiet.Start(kQuietWait, TimerMode::kOneShot, [this] { TakeHeldLine(); });
}

void TerminalClient::TakeHeldLine() {
    quiet.Abort();
    quietLimit.Abort();
    if (heldLines.empty()) return StartShutdown();
    const std::string line = std::move(heldLines.front());
    heldLines.erase(heldLines.begin());
    TakeLine(line);
    AwaitQuiet();
}

void TerminalClient::Quit() {
    heldLines.clear();
    linesAfterList.clear();
    // Quitting ends the process, as a signal to stop does: a world that runs inside pravik and waits on a server
    // gives that wait up soon, as it would for the signal, rather than holding pravik to the wait's own bound.
    platform::NoteStopRequest();
    // A world that has yet to begin the session has no goodbye to wait for.
    if (awaitedAddress) return EndWithoutGoodbye();
    // The client's second request to shut down ends it without waiting for the link. A world that runs inside pravik
    // is not cut short: it ends in its own time, which the client bounds.
    if (!std::exchange(quitting, true)) {
        quitWait.Start(kMostQuitWait, TimerMode::kOneShot, [this] {
            if (GetWorldPath().empty()) StartShutdown();
        });
    }
    StartShutdown();
}

void TerminalClient::BoundStartByQuit() {
    if (quitBeforeStart.IsRunning()) return;
    quitBeforeStart.Start(kMostStartWaitAfterQuit, TimerMode::kOneShot, [this] {
        if (awaitedAddress) Quit();
    });
}

void TerminalClient::EndWithoutGoodbye() {
    quitting = true;
    StartShutdown();
    if (GetWorldPath().empty()) StartShutdown();
}

void TerminalClient::EndOrFollowSession() {
    if (!startedInto) return;
    // The console stands at its address prompt while a world that it runs itself starts, as it does once a session
    // has ended; such a start is followed as any other address is.
    if (connectingTo.empty() || (UrlPromptIsOn() && !StartsOwnWorld(connectingTo))) return EndStartedSession();
    // The session that the link leads to is pravik's now, as one at an address typed in the session would be.
    startedInto.reset();
    AwaitSession(connectingTo);
    attemptStarted = true;
    leavingSession = true;
}

void TerminalClient::GiveUpSession(std::string_view reason) {
    if (!awaitedAddress || quitting) return;
    Write(StrCat("pravik: ", *awaitedAddress, " ", reason, "\n"), stderr);
    awaitedAddress.reset();
    sessionFailed = true;
    // A world that did not answer the login will not answer its close either.
    EndWithoutGoodbye();
}

void TerminalClient::EndStartedSession() {
    const std::optional<GoodbyeReason> goodbye = LastGoodbye();
    if (goodbye != GoodbyeReason::kClosed && !IsTerminalHost(*startedInto)) {
        const std::string why = goodbye ? StrCat("ended the session: ", endReason) : "dropped the link";
        Write(StrCat("pravik: ", *startedInto, " ", why, "\n"), stderr);
        sessionFailed = true;
    }
    startedInto.reset();
    sessionOver = true;
    StartShutdown();
}

void TerminalClient::ClientCleared_CIO() {
    textMap.Restart();
    // The client script went with the session, and its keys with it.
    macroKeys.Clear();
    // The session's prompt ended with it; the next state of the console sets its own.
    ForgetPrompt();
    // The session that the player left has ended; what it said of its end is not the awaited session's.
    if (std::exchange(leavingSession, false)) endReason.clear();
}

bool TerminalClient::Control_CIO(std::string_view control, bool) {
    constexpr std::string_view kDisconnect = "<disconnect>";
    if (!control.starts_with(kDisconnect)) return false;
    endReason = control.substr(kDisconnect.size());
    // The session is ending, and its prompt with it, though the link may close a moment later.
    ForgetPrompt();
    return false;
}

void TerminalClient::OnSignal(platform::Signal signal) {
    if (signal != platform::Signal::kStopRequested) return;
    interruption = signals.StopSignal();
    Quit();
}

void TerminalClient::ReadInput() {
    switch (ReadTyped()) {
        case InputRead::kNothing: return;
        case InputRead::kText: return TakeTypedLines();
        case InputRead::kEnded: return EndInput();
    }
}

TerminalClient::InputRead TerminalClient::ReadTyped() {
    // What the loop saw ready may have been heard since by a wait, and standard input blocks.
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    if (poll(&input, 1, 0) <= 0) return InputRead::kNothing;
    char buffer[kReadSize];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return InputRead::kNothing;
    if (count <= 0) return InputRead::kEnded;
    // The line typed at the prompt ended it.
    promptShown = false;
    pending.append(buffer, static_cast<size_t>(count));
    return InputRead::kText;
}

void TerminalClient::TakeTypedLines() {
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line.ends_with('\r')) line.pop_back();
        TakeLine(line);
    }
}

void TerminalClient::EndInput() {
    if (inputEnded) return;
    platform::EventLoop::Main().Unwatch(STDIN_FILENO);
    inputDuringWaits.reset();
    fileReader.Abort();
    TakeTypedLines();
    if (!pending.empty()) TakeLine(std::exchange(pending, {}));
    inputEnded = true;
    // Lines held for a session that has not begun are typed once it does, and the client quits after them.
    if (!awaitedAddress && !quiet.IsRunning()) StartShutdown();
}

bool TerminalClient::HearDuringWait() {
    const InputRead read = ReadTyped();
    if (read == InputRead::kNothing) return true;
    heardEnd = heardEnd || read == InputRead::kEnded;
    // Only whole lines count, and the last one at the end: what the player is still typing may yet become another.
    const std::string_view lines = heardEnd ? pending : std::string_view(pending).substr(0, pending.rfind('\n') + 1);
    if (std::ranges::any_of(SplitText(lines, '\n'), IsQuit)) platform::NoteStopRequest();
    if (!heardLines.IsRunning()) {
        heardLines.Start(std::chrono::milliseconds{0}, TimerMode::kOneShot, [this] {
            TakeTypedLines();
            if (std::exchange(heardEnd, false)) EndInput();
        });
    }
    return read != InputRead::kEnded;
}

void TerminalClient::TakeLine(std::string_view line) {
    // The player's ".quit" is pravik's to take, whatever the world does or its client script defines: at a terminal
    // at once, and among the lines of a script in its turn. A second one ends pravik without waiting for the world to
    // close the link.
    const bool quits = IsQuit(line);
    // One that a wait heard has already asked the process to end, and is taken at once too, and so is one that no
    // line typed ahead waits before.
    if (quits && (interactive || quitting || sessionOver || heldLines.empty() || platform::StopRequestTime())) {
        return Quit();
    }
    // Once the session is over, what is typed is meant for nobody, least of all the console's address prompt.
    if (sessionOver || quitting) return;
    if (awaitedAddress || quiet.IsRunning() || sessionEndCheck.IsRunning()) {
        if (quits && awaitedAddress) BoundStartByQuit();
        heldLines.emplace_back(line);
        return;
    }
    if (quits) return Quit();
    // A command goes on from what the client put into the input line; the answer to a question does not.
    std::string whole;
    if (!inputLine.empty() && !Asking()) {
        whole = StrCat(std::exchange(inputLine, {}), line);
        line = whole;
    }
    lastTyped = line;
    // A line typed before the world listed a question's answers is taken once they are known.
    if (listing == ChoiceListing::kAsked) {
        linesAfterList.emplace_back(line);
        return;
    }
    if (listing == ChoiceListing::kShown) EndListing();
    // A line that ends in a tab asks for its last word to be completed, as the tab key does in a terminal.
    if (line.ends_with('\t')) {
        completing = line.substr(0, line.find_last_not_of('\t') + 1);
        ExpandCommand(completing);
        // The line was taken as it ended: with nothing to complete, the prompt stands again for the next.
        RedrawPrompt();
        return;
    }
    // A terminal has no keys to bind: a key of the world's macros is pressed by typing its name in angle brackets.
    if (line.size() > 2 && line.starts_with('<') && line.ends_with('>')) {
        if (!ExecMacro(line.substr(1, line.size() - 2))) Print(StrCat("No macro is bound to ", line, "\n"));
        return;
    }
    // A terminal has no help key: ".help", with a topic or without, asks the console for its help.
    if (const std::optional<std::string_view> topic = HelpTopicOf(line)) {
        PrintHelp(*topic);
        return;
    }
    if (AtQuestion()) {
        // A terminal cannot put a question's default in the input line; an empty line takes it instead, and ".none"
        // is the line left empty, which answers no value where the question allows it.
        const std::optional<std::string> offered = OfferedDefault();
        if (line == kNoAnswer || (line.empty() && offered)) {
            ParseUserCommand(line.empty() ? *offered : "");
            return;
        }
    }
    if (TakeUnnamedChoice(line)) return;
    // An address typed in a session leaves it for the one at that address, which pravik then ends with.
    if (startedInto && IsConnectUrl(line)) {
        startedInto.reset();
        AwaitSession(line);
        leavingSession = true;
    }
    ParseUserCommand(line);
}

bool TerminalClient::AtQuestion() const {
    // Outside the connected states only a question offers its default for the input line, even an empty one.
    return !PlayingPromptIsOn() && GetDefaultPromptText().has_value();
}

std::optional<std::string_view> TerminalClient::HelpTopicOf(std::string_view line) {
    constexpr std::string_view kHelpCommand = ".help";
    if (!line.starts_with(kHelpCommand)) return std::nullopt;
    std::string_view topic = line.substr(kHelpCommand.size());
    if (!topic.empty() && topic.front() != ' ') return std::nullopt;
    while (topic.starts_with(' ')) topic.remove_prefix(1);
    return topic;
}

std::optional<std::string> TerminalClient::OfferedDefault() const {
    // While playing the console offers its command prefix for the line, which a terminal leaves to the player.
    if (PlayingPromptIsOn()) return std::nullopt;
    std::optional<std::string> offered = GetDefaultPromptText();
    if (offered && offered->empty()) return std::nullopt;
    return offered;
}

void TerminalClient::AddMacroKey_CIO(std::string_view key, std::string_view, std::string_view returnText,
                                     bool oldStyle) {
    macroKeys.Bind(key, oldStyle);
    Print(StrCat("Key <", key, ">: ", returnText, "\n"));
}

void TerminalClient::RefreshStatPanels_CIO() {
    // Panels that change every tick are printed as they stand a few times a second, not at each change.
    if (!panelPrint.IsRunning())
        panelPrint.Start(kPanelPrintInterval, TimerMode::kOneShot, [this] { PrintPanelChanges(); });
}

void TerminalClient::PrintPanelChanges() {
    KWStatRecord& stats = *GetStats();
    const size_t current = static_cast<size_t>(std::max(stats.currentPanel, 0));
    const std::string panel = current < stats.panelNames.size() ? stats.panelNames[current] : "Verbs";
    std::vector<std::string> lines;
    for (const KWStatLine& line : stats.lines) {
        lines.push_back(StrCat("[", panel, "] ", line.name, line.name.empty() ? "" : ": ", line.value.value_or(""),
                               line.suffix.value_or("")));
    }
    std::vector<std::string> verbs;
    for (const auto& name : stats.verbNames) verbs.push_back(*name);
    if (stats.panelNames != shownPanels && !stats.panelNames.empty()) {
        std::string names;
        for (const std::string& name : stats.panelNames) names += StrCat(names.empty() ? "" : " | ", name);
        Print(StrCat("Panels: ", names, "\n"));
    }
    // A line that moved, with others added or taken out before it, is no news.
    const std::unordered_set<std::string_view> shown(shownLines.begin(), shownLines.end());
    for (const std::string& line : lines) {
        if (!shown.contains(line)) Print(StrCat(line, "\n"));
    }
    if (verbs != shownVerbs) {
        std::string names;
        for (const std::string& name : verbs) names += StrCat(names.empty() ? "" : ", ", name);
        Print(StrCat("Verbs: ", names, "\n"));
    }
    shownPanels = stats.panelNames;
    shownLines = std::move(lines);
    shownVerbs = std::move(verbs);
    stats.linesChanged = stats.panelsChanged = stats.verbPanelChanged = false;
}

void TerminalClient::PrintTextMap() {
    constexpr uint8_t kTextMode = 1;
    client::MapIconList* list = nullptr;
    GetMapIcons(nullptr, &list, kTextMode, 1);
    if (!list) return;
    list->Lock();
    const std::string map = textMap.Next(*list);
    list->Unlock();
    if (!map.empty()) Print(map);
}

void TerminalClient::Print(const TerminalText& text) {
    if (text.Empty()) return;
    // What comes while a prompt waits for its line goes above the prompt, which then stands whole below it again.
    if (std::exchange(promptShown, false)) Write(styled ? EraseLineCode() : TerminalText("\n"), stdout);
    Write(text, stdout);
    if (text.EndsWithLine()) RedrawPrompt();
}

void TerminalClient::ForgetPrompt() {
    openPrompt = {};
    lastPrompt.clear();
}

void TerminalClient::RedrawPrompt() {
    if (!HasPromptLine() || promptDraw.IsRunning()) return;
    promptDraw.Start(std::chrono::milliseconds{0}, TimerMode::kOneShot, [this] {
        if (HasPromptLine() && !promptShown) ShowPrompt();
    });
}

bool TerminalClient::HasPromptLine() const {
    return !openPrompt.Empty() || ShowsInputLine();
}

bool TerminalClient::ShowsInputLine() const {
    return interactive && !inputLine.empty() && !Asking();
}

void TerminalClient::ShowPrompt() {
    Write(openPrompt, stdout);
    // A terminal's line cannot be filled in for the player: what the input line holds is shown, and the typing goes
    // on after it.
    if (ShowsInputLine()) Write(TerminalText(inputLine), stdout);
    promptShown = true;
}

void TerminalClient::SetInputText_CIO(std::string_view text) {
    // The client puts back what was typed of a line that was not complete, for the player to finish; a terminal's
    // line cannot be edited, so the player types it again whole.
    const std::string_view put = TrimSpace(text);
    inputLine = !put.empty() && TrimSpace(lastTyped).starts_with(put) ? "" : text;
    if (inputLine.empty()) return;
    if (!interactive) return Print(StrCat("Input line: ", inputLine, "\n"));
    if (std::exchange(promptShown, false)) Write(styled ? EraseLineCode() : TerminalText("\n"), stdout);
    RedrawPrompt();
}

void TerminalClient::SetTerminalEcho(bool on) {
    if (!interactive || echoing == on) return;
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
    settings.c_lflag = on ? (settings.c_lflag | ECHO) : (settings.c_lflag & ~static_cast<tcflag_t>(ECHO));
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    echoing = on;
}

void TerminalClient::Output_CIO(std::string_view text, std::string_view) {
    if (quiet.IsRunning()) AwaitQuiet();
    // A terminal host's text goes on where the last piece ended.
    const bool continued = text.ends_with(kContinuedMark);
    if (continued) text.remove_suffix(kContinuedMark.size());
    const TerminalText plain = PlainText(text, styled);
    Print(plain);
    if (!continued && !plain.EndsWithLine()) Print("\n");
}

void TerminalClient::PutsHtml_CIO(std::string_view text) {
    // A script's block that only styles what comes later shows nothing, not an empty line.
    if (TrimSpace(PlainText(text).Text()).empty()) return;
    Output_CIO(text, {});
}

void TerminalClient::PutsStatus_CIO(std::string_view text) {
    if (awaitedAddress && text.starts_with("failed")) attemptFailed = true;
    // What ended before the attempt at the awaited address began was the session that the player left.
    constexpr std::string_view kConnecting = "Connecting to ";
    if (text.starts_with(kConnecting)) {
        connectingTo = text.substr(kConnecting.size());
        while (connectingTo.ends_with('.')) connectingTo.pop_back();
    }
    if (awaitedAddress && text.starts_with(kConnecting)) {
        attemptStarted = true;
        endReason.clear();
    }
    // The dots of a connection that is being made are no news to a script.
    if (text == "." && !interactive) return;
    Print(text);
}

void TerminalClient::Puts_CIO(std::string_view text, bool) {
    Print(PlainText(text, styled));
}

void TerminalClient::PutsDebug_CIO(std::string_view text) {
    if (debug) Write(text, stderr);
}

void TerminalClient::PutsLog_SIO(std::string_view text) {
    Write(text, stderr);
}

uint32_t TerminalClient::GetProcessId_SIO() {
    return static_cast<uint32_t>(getpid());
}

bool TerminalClient::AskPermission_SIO(std::string_view, std::string_view, PermissionCallback answer) {
    if (answer) answer(PermissionAnswer::kRefused);
    return false;
}

bool TerminalClient::ConfirmOpenFile_CIO(std::string_view, uint32_t, uint32_t crc) {
    filesToKeep.push_back(crc);
    fileKeeper.Start(std::chrono::milliseconds{0}, TimerMode::kOneShot, [this] {
        for (const uint32_t file : std::exchange(filesToKeep, {})) ContinueWithRun(true, file);
    });
    return true;
}

void TerminalClient::RunFile_CIO(std::string_view file, uint32_t size, uint32_t, uint8_t, std::string_view name) {
    Print(StrCat("The world sent ", name, " (", std::to_string(size),
                 " bytes) to be opened, which a terminal does not "
                 "do; it is kept at ",
                 file, "\n"));
}

void TerminalClient::OpenUrl_CIO(std::string_view address) {
    Print("Open this in a web browser: ");
    Print(address);
    Print("\n");
}

void TerminalClient::SetPrompt_CIO(std::string_view prompt, std::string_view second, bool echo) {
    CheckSession();
    // Nobody answers a prompt of the console's own while it logs in, nor one after the session or the input ended.
    if (awaitedAddress || sessionFailed || sessionOver || quitting || sessionEndCheck.IsRunning() ||
        (inputEnded && heldLines.empty() && !quiet.IsRunning())) {
        openPrompt = {};
        return;
    }
    if (quiet.IsRunning()) AwaitQuiet();
    SetTerminalEcho(echo);
    // Each question tells whether it allows none as it is offered for a dialog; past the questions that is over.
    const bool asking = Asking();
    if (!AtQuestion()) question.allowsNone = false;
    if (!asking) {
        question.isChoice = false;
        choices.clear();
        choicesCut = false;
    }
    const std::optional<std::string> offered = OfferedDefault();
    const std::string asked = StrCat(second, "\n", prompt, "\n", offered.value_or(""), question.allowsNone ? "\n" : "");
    if (prompt.empty() && second.empty()) openPrompt = {};
    // The console refreshes a prompt that has not changed; a script is shown it once, a terminal whenever its line
    // was taken.
    if ((prompt.empty() && second.empty()) || std::exchange(lastPrompt, asked) == asked) {
        RedrawPrompt();
        return;
    }
    // The prompt before is over; the answers of a question come above the question.
    openPrompt = {};
    if (asking) {
        LoadChoices();
        OfferChoices();
    }
    const std::string shown = ShownPrompt(prompt, second, offered);
    if (!interactive) return Print(shown + ">\n");
    if (std::exchange(promptShown, false)) Write(styled ? EraseLineCode() : TerminalText("\n"), stdout);
    openPrompt = TerminalText(shown + "> ");
    RedrawPrompt();
}

std::string TerminalClient::ShownPrompt(std::string_view prompt, std::string_view second,
                                        const std::optional<std::string>& offered) const {
    // An alert's default comes as the console writes it, after its text.
    std::string_view text = prompt;
    std::optional<std::string> fallback = offered;
    if (Asking() && question.isAlert && !question.fallback.empty()) {
        const std::string suffix = StrCat(" [", question.fallback, "]");
        if (text.ends_with(suffix)) {
            text.remove_suffix(suffix.size());
            fallback = question.fallback;
        }
    }
    std::string shown = ShownLine(text);
    if (!second.empty()) shown = StrCat(ShownLine(second), ": ", shown);
    if (fallback) {
        shown += StrCat(" [", ShownDefault(*fallback),
                        question.allowsNone ? StrCat(", or ", kNoAnswer, " for none") : "", "]");
    }
    return shown;
}

void TerminalClient::PortStatus_SIO(int32_t port, WorldVisibilityEnum) {
    if (port > 0) Print("The world is open to other players on port " + std::to_string(port) + ".\n");
}

bool TerminalClient::Render_CIO(client::MapIconList* list, PixBits& image) {
    if (!list) return false;
    DrawMapIconList(*list, image, [this](uint32_t handle) { return icons.Frame(handle); });
    return true;
}

void TerminalClient::Redraw_CIO() {
    if (window) return;
    PrintTextMap();
    // The list is left as the window would have it.
    orvak::client::MapIconList* list = nullptr;
    GetMapIcons(nullptr, &list, 0, 1);
}

}  // namespace pravik
