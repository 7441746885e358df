/*
 * Stands in for a real front end in client tests: the core calls the `_CIO` overrides, and the
 * tests read what was kept. Text and events are stored as owned strings in the order they came,
 * while some state, such as the input text or the completion, holds just the latest value. Calls
 * that ask something get fixed answers, except where a public field such as `showsDialogs`,
 * `channels` or `delayOutput` lets the test choose. Such fields must be set before the core makes
 * the call that reads them.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/zalk_client.h"
#include "client/zalk_client_core.h"
#include "utils/markup/text_printer.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {

/// A client front end that writes down what it is told. Questions are not taken, so the console asks them. `Facade` is
/// `ZalkClient` or a facade derived from it.
template <typename Facade>
class RecordingFrontEnd : public Facade {
public:
    RecordingFrontEnd() = default;
    explicit RecordingFrontEnd(TimeLib& timers) : Facade(timers) {}

    // `this->` is needed because the base class depends on the template parameter, so an
    // unqualified `Core` would not be looked up there.
    client::PromptState State() const { return this->Core()->console.State(); }
    /// The prompt state at each change of the prompt, without repeats.
    std::vector<client::PromptState> states;

    std::vector<std::string> console;  ///< Each `Puts_CIO`, as it came.
    std::vector<std::string> status;
    std::vector<std::string> output;
    std::vector<std::string> prompts;  ///< "prompt|second|echo".
    std::vector<std::string> events;   ///< The calls with no text of their own, by name.
    std::string debug;
    std::vector<std::string> skins;   ///< Each skin loaded: its text, or "(default)".
    std::vector<std::string> delays;  ///< What each delay asked for names.
    // Holds its own copy of the path, so an entry can be read after the callback's span is gone.
    struct Profiled {
        std::string path;
        float overtime;
        uint32_t calls;
    };
    std::vector<Profiled> profiled;          ///< The procs of the last profile.
    // Empty by default, which makes the sound query return false; fill it first to have channels
    // reported.
    std::vector<SoundChannelInfo> channels;  ///< What a sound query is told.

    /// All the console's text as one.
    std::string ConsoleText() const {
        // Joins the pieces with nothing between them, so text that came in several calls can be
        // searched as a whole, line breaks included.
        std::string all;
        for (const std::string& line : console) all += line;
        return all;
    }

    void Output_CIO(std::string_view text, std::string_view) override { output.emplace_back(text); }
    void Browse_CIO(std::optional<std::string_view>, std::string_view) override { events.push_back("browse"); }
    void OutputObject_CIO(CidKind, uint32_t, std::string_view) override {}
    void ForwardText_CIO(std::string_view) override {}
    void PutsHtml_CIO(std::string_view text) override {
        // Without a printer the html is dropped. The printer is not owned, so the test must keep
        // it alive for as long as it is set here.
        if (htmlPrinter) htmlPrinter->PrintText(text);
    }
    void PutsStatus_CIO(std::string_view text) override { status.emplace_back(text); }
    void Puts_CIO(std::string_view text, bool) override { console.emplace_back(text); }
    void EchoCommand_CIO(std::string_view text) override { events.push_back("echo " + std::string(text)); }
    // Pieces run together in one string, so the bounds between calls are lost, unlike in
    // `console`.
    void PutsDebug_CIO(std::string_view text) override { debug += text; }
    void ForwardSessionText_CIO(std::string_view) override {}

    void ConnectionClosed_CIO() override { events.push_back("closed"); }
    void AutoReconnect_CIO() override { events.push_back("auto reconnect"); }
    void ReconnectStarted_CIO() override { events.push_back("reconnect started"); }
    void ClientCleared_CIO() override { events.push_back("cleared"); }
    void AddressListChanged_CIO() override { events.push_back("addresses changed"); }
    void SetWorldInfo_CIO(std::string_view world, uint32_t) override {
        events.push_back("world " + std::string(world));
    }
    void OpenUrl_CIO(std::string_view address) override { events.push_back("open " + std::string(address)); }
    bool Control_CIO(std::string_view text, bool) override {
        // The request is noted and then answered with false, so a test can see that it was made
        // although nothing acted on it.
        events.push_back("control " + std::string(text));
        return false;
    }
    void ShowClient_CIO(bool) override {}
    void ClientShutdown_CIO() override { events.push_back("shutdown"); }
    void TickDone_CIO() override { ++ticks; }
    bool AllowGuestLogin_CIO() override { return true; }
    void LoginResult_CIO(bool success, bool flag) override {
        // Success comes first and the other flag second, so a successful login with the flag unset
        // is written as "login 1 0".
        events.push_back(StrCat("login ", success ? "1" : "0", " ", flag ? "1" : "0"));
    }
    bool KeyFileNotice_CIO(int, std::optional<std::string_view>) override { return false; }
    bool HubQuery_CIO(std::string_view, std::string_view) override { return false; }
    bool HubFailed_CIO(std::string_view) override { return false; }
    bool GameNotice_CIO(uint32_t, std::string_view) override { return false; }

    void SetInterfaceParams_CIO(std::string_view, std::span<const std::string_view>) override {}
    // Leaves the caller's strings just as they came.
    void GetInterfaceParams_CIO(std::string_view, std::span<std::string>) override {}
    std::string InterfaceExists_CIO(std::string_view) override { return {}; }
    void CloneInterfaceElement_CIO(std::string_view, std::string_view) override {}
    void ShowInterfaceElement_CIO(std::string_view, bool) override {}
    void SetMapView_CIO(std::string_view mapId, const MapViewRecord& view) override {
        // An empty map id means the main map. Other ids are kept with their view, in one list for
        // all the secondary controls, so a test must look at the id to tell them apart.
        if (mapId.empty()) {
            views.push_back(view);
        } else {
            controlViews.emplace_back(mapId, view);
        }
    }
    void SetIconSize_CIO(uint16_t, uint16_t, uint8_t) override {}
    void SetSessionExtra_CIO(uint8_t) override {}
    void SetNormalMap_CIO(uint8_t) override {}
    void SetWorldByte2_CIO(uint8_t) override {}
    void SetWorldByte1_CIO(uint8_t) override {}
    void LoadSkin_CIO(std::optional<std::string_view> skin, std::optional<std::string_view>, uint16_t) override {
        // Only an absent skin becomes "(default)"; an empty text is kept as an empty entry.
        skins.emplace_back(skin.value_or("(default)"));
    }
    bool BeginDelay_CIO(uint8_t, std::string_view text) override {
        delays.emplace_back(text);
        return false;
    }
    bool SoundQuery_CIO(std::vector<SoundChannelInfo>& playing) override {
        // Replaces whatever the caller had in the list, even when there are no channels, and then
        // returns whether there are any.
        playing = channels;
        return !channels.empty();
    }
    void ProfileResults_CIO(int, std::span<const ProfileInfo> procs) override {
        // Clearing first means that the procs of two profiles never mix, and that an empty profile
        // leaves an empty list.
        profiled.clear();
        for (const ProfileInfo& proc : procs) profiled.push_back({std::string(proc.path), proc.overtime, proc.calls});
    }
    bool DelayOutput_CIO() override { return delayOutput; }
    void Notice_CIO(uint16_t) override {}
    void UIAction_CIO(uint32_t, uint32_t, std::string_view) override {}
    void SetPrompt_CIO(std::string_view prompt, std::string_view second, bool echo) override {
        // The echo flag is written as 1 or 0: prompt "Name", no second text and echo on give
        // "Name||1".
        prompts.push_back(std::string(prompt) + "|" + std::string(second) + "|" + (echo ? "1" : "0"));
        // Reads the state from the core during the call, so it records what the core has set by
        // then. Only neighbours are compared: a state that returns after another is written again,
        // so A, A, B, A is kept as A, B, A.
        if (states.empty() || states.back() != State()) states.push_back(State());
    }
    void RefreshStatPanels_CIO() override { ++panelRefreshes; }
    void EnumShownCids_CIO(const std::function<void(Cid)>&) override {}
    // A fixed width keeps any text laid out by it the same on each machine.
    int16_t ConsoleWidth_CIO() override { return 80; }
    int OptionList_CIO(std::vector<std::string>&, std::vector<std::string>&) override { return 0; }
    bool SetOption_CIO(int, std::string_view) override { return false; }
    bool UnknownOption_CIO(std::string_view) override { return false; }
    void Redraw_CIO() override { events.push_back("redraw"); }
    void SetInputText_CIO(std::string_view text) override { inputText = text; }
    void AddMacroKey_CIO(std::string_view key, std::string_view, std::string_view, bool) override {
        // Just the key is kept; what it is bound to is dropped.
        macroKeys.emplace_back(key);
    }
    void SetMousePointers_CIO(uint32_t all, uint32_t normal, uint32_t over, uint32_t drag, uint32_t drop,
                              uint32_t flags) override {
        // The order of the six numbers is the order of the parameters, with the flags last, and
        // tests compare by position.
        pointers.push_back({all, normal, over, drag, drop, flags});
    }

    int AlertBox_CIO(std::string_view, std::string_view, std::string_view, std::string_view, bool) override {
        return 0;
    }
    int FileBox_CIO(std::string_view, std::string_view, std::string_view, std::string_view, bool, bool, bool,
                    bool) override {
        return 0;
    }
    int TextBox_CIO(std::string_view fallback, std::string_view help, std::string_view, std::string_view,
                    bool) override {
        // Noted before the dialog setting is looked at, so a question that goes on to be asked at
        // the console is listed too.
        textBoxes.push_back(std::string(fallback) + "|" + std::string(help));
        // The answer is parsed before this call returns, so the core is entered again from inside
        // its own question and must be ready for it. The fallback is put in front, as if the
        // player had typed after it: fallback "ab" and answer "cd" submit "abcd". Both fields must
        // be set; with `showsDialogs` off, no answer is given.
        if (showsDialogs && answersAtOnce) this->ParseCommand(std::string(fallback) + *answersAtOnce);
        // 1 says that a dialog was shown, and 0 leaves the question to the console.
        return showsDialogs ? 1 : 0;
    }
    int PasswordInputBox_CIO(std::string_view, std::string_view, std::string_view, std::string_view, bool) override {
        return 0;
    }
    int ListBox_CIO(std::string_view, std::string_view, std::string_view, std::string_view, bool) override { return 0; }
    int ColorBox_CIO(std::string_view, std::string_view, std::string_view, std::string_view, bool) override {
        return 0;
    }
    int NumberBox_CIO(std::string_view fallback, std::string_view help, std::string_view, std::string_view, bool, float,
                      float) override {
        // Goes into the same list as the text questions, so their order is kept, but the limits
        // are not. Unlike a text question, this one is not answered at once, even when
        // `answersAtOnce` is set.
        textBoxes.push_back(std::string(fallback) + "|" + std::string(help));
        return showsDialogs ? 1 : 0;
    }
    int MessageTextBox_CIO(std::string_view, std::string_view, std::string_view, std::string_view, bool) override {
        return 0;
    }
    void CloseDialog_CIO() override {}
    void ShowCompletions_CIO(std::span<const std::string_view> names) override {
        // Copies the names, since the views need not outlast the call, and replaces those of the
        // last completion.
        possibleNames.assign(names.begin(), names.end());
    }
    void NestedCompletions_CIO(std::span<const std::string_view>) override {}
    void SetCompletion_CIO(uint32_t position, std::string_view text) override {
        completion = text;
        completionAt = position;
    }
    bool ConfirmLink_CIO(std::string_view address) override {
        events.push_back("confirm " + std::string(address));
        // Links are agreed to, unlike the files and downloads below, so the client can go on after
        // asking.
        return true;
    }
    bool ConfirmOpenFile_CIO(std::string_view, uint32_t, uint32_t) override { return false; }
    bool ConfirmDownload_CIO(std::string_view, uint32_t, uint32_t) override { return false; }

    void RunFile_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view) override {}
    void OutputFile_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view, std::string_view) override {}
    void BrowseFile_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view, std::string_view) override {}
    void BrowseResource_CIO(std::string_view, uint32_t, uint32_t crc, uint8_t, std::string_view) override {
        // Written in decimal, so a test must build the expected event from the number in the same
        // way.
        events.push_back("browse resource " + std::to_string(crc));
    }
    void ResourceFile_CIO(std::string_view, uint32_t, uint32_t, uint8_t, std::string_view) override {}
    void DownloadProgress_CIO(uint32_t, uint32_t, uint32_t) override {}
    void DownloadDone_CIO(uint32_t, bool) override {}
    void UploadProgress_CIO(uint32_t, uint32_t, uint32_t) override {}
    void UploadDone_CIO(uint32_t, bool) override {}
    void TransferActivity_CIO() override {}

    // There are no icon objects here, yet `IconSize_CIO` gives 32 by 32 for any icon, so code that
    // needs just the size still gets a usable one.
    QXIcon* GetIconObject_CIO(uint32_t) override { return nullptr; }
    void ReleaseIcon_CIO(uint32_t, bool) override {}
    void IconLoaded_CIO(uint32_t) override {}
    QXIcon* FindIconObject_CIO(uint32_t) override { return nullptr; }
    std::pair<int, int> IconSize_CIO(uint32_t) override { return {32, 32}; }
    void LoadSound_CIO(uint32_t, uint8_t, std::FILE*, uint32_t) override {}
    // Keeps the file number alone; the rest of the sound's settings cannot be checked from here.
    void PlaySound_CIO(const Sound& sound) override { sounds.push_back(sound.file); }
    void StopAllSounds_CIO() override {}

    // Text and position of the latest completion. Both are overwritten by the next one, so check
    // them before asking again.
    std::string completion;
    uint32_t completionAt = 0;
    std::vector<std::string> possibleNames;
    // The last text set; earlier ones are not kept.
    std::string inputText;
    std::vector<std::string> macroKeys;
    std::vector<std::string> textBoxes;  ///< "default|help" of each text or number question.
    /// Whether the text questions are shown in a dialog of their own rather than at the console.
    bool showsDialogs = false;
    /// What such a dialog answers at once, from inside the call that shows it, as a modal dialog does.
    std::optional<std::string> answersAtOnce;
    // Counts the calls and never goes back, so a test that wants to see one more refresh should
    // compare with the count before.
    int panelRefreshes = 0;
    // What `DelayOutput_CIO` answers from then on; it can be switched in the middle of a test.
    bool delayOutput = false;
    std::vector<uint32_t> sounds;                                     ///< The file of each sound played.
    std::vector<MapViewRecord> views;                                 ///< Of the main map.
    std::vector<std::pair<std::string, MapViewRecord>> controlViews;  ///< Of the secondary map controls.
    std::vector<std::array<uint32_t, 6>>
        pointers;  ///< Each `SetMousePointers_CIO`: all, default, over, drag, drop, flags.
    // Goes up by one at the end of each tick, which lets a test tell that a tick has finished.
    int ticks = 0;
    /// What shows the html of scripts, as a front end's output does; none when it is dropped.
    QXTextPrinter* htmlPrinter = nullptr;
};

using RecordingClient = RecordingFrontEnd<ZalkClient>;

}  // namespace orvak::test
