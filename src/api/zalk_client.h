#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/mouse_params.h"
#include "api/server_types.h"
#include "api/stat_panels.h"
#include "api/url_resource_info.h"
#include "net/keys/passwords.h"
#include "net/protocol/message_type.h"
#include "utils/containers/cid.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/qx_string.h"
#include "world_format/values/sound.h"

namespace orvak {

class PixBits;
class QXIcon;

namespace client {
class ZalkClientCore;
struct MapIconList;
}  // namespace client

/// What a map control shows: the tile at its lower left corner and how many tiles it spans, on which level, with the
/// margins that lie inside the control around the view, the size of a tile in pixels and the way the map faces.
struct MapViewRecord {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t level = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t marginLeft = 0;
    int32_t marginBottom = 0;
    int32_t marginRight = 0;
    int32_t marginTop = 0;
    int32_t iconWidth = 32;
    int32_t iconHeight = 32;
    uint8_t direction = 1;  ///< North up.
    uint8_t mapFormat = 0;  ///< Top-down, isometric or side.

    friend bool operator==(const MapViewRecord&, const MapViewRecord&) = default;
};

/// One playing sound channel, as the front end reports it to a world that asks.
struct SoundChannelInfo {
    uint32_t file = 0;
    uint16_t channel = 0;
    uint8_t repeat = 0;
    uint8_t status = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t volume = 0;
};

/// The client, as a front end sees it. The front end derives a class, implements the `_CIO` operations, calls
/// `InitClient`, forwards its timer and socket events to the event loop and calls `TickClient` from its own timer.
///
/// A process has one at a time: the constructor makes the client core (`client::ZalkClientCore`), which owns the
/// connection, the console and the session's state, and the destructor frees it. Every method is called, and every
/// `_CIO` operation is called back, on the one thread that drives the client. Texts passed either way last only for
/// the call.
///
/// Operations that answer a bool or a number give the front end the first choice: an answer of false or 0 leaves the
/// library's own way (a question at the console, a printed text) to work.
class ZalkClient : public DebugIO {
public:
    ZalkClient();
    /// On timers of the caller's own, for tests.
    explicit ZalkClient(TimeLib& timers);
    ~ZalkClient() override;
    ZalkClient(const ZalkClient&) = delete;
    ZalkClient& operator=(const ZalkClient&) = delete;

    /// The core of the client that exists; null while there is none.
    client::ZalkClientCore* Core() const { return core; }

    // Starting and stopping.

    /// Clears the state, applies the stored options, announces the start and arms the client's tick.
    void InitClient();
    void ClearClient();
    /// Closes the link and the key, forgets the console's texts and stops the tick.
    void CloseClient();
    void TickClient();
    /// Closes the game link gracefully and waits, at most 20 seconds, for pending work; then `ClientShutdown_CIO`.
    void StartShutdown();
    void SetShutdownClient(bool shutDown);
    bool GetShutdownClient() const;

    // Logging in and keys.

    /// Logs in with the guest key, which is added to the key file when it is not there.
    void GuestLogin();
    /// Opens and unlocks a key of the key file through the key prompt; true when the password was accepted.
    bool GenKeyLoginCommand(std::string_view key, std::string_view password, PwordCryptLevel level);
    void Login(std::string_view key, std::string_view password, PwordCryptLevel level) {
        GenKeyLoginCommand(key, password, level);
    }
    /// A key that is not stored here, fetched from the hub.
    bool GenRovingKeyLoginCommand(std::string_view key, std::string_view domain, std::string_view password,
                                  bool download, PwordCryptLevel level);
    void RovingLogin(std::string_view key, std::string_view domain, std::string_view password, PwordCryptLevel level,
                     bool download) {
        GenRovingKeyLoginCommand(key, domain, password, download, level);
    }
    /// Closes the open key, and the hub link forgets it; `closeHubLink` closes the hub link too.
    void Logout(bool closeHubLink);
    std::string GetCurrentLoginKey() const;
    /// The names of the key file, as many as fit.
    uint16_t GetKeyList(std::span<std::string> names) const;
    /// The key's place in the key file, or 65535.
    uint16_t KeyIsInstalled(std::string_view name) const;
    PwordCryptLevel KeyPasswordEncryptionLevel(std::string_view name) const;
    /// 1 when the key was deleted.
    int DeleteKey(std::string_view name);
    bool IsGuest() const { return guest; }
    void SetGuest(bool isGuest) { guest = isGuest; }
    bool KeyNamesEquivalent(std::string_view first, std::string_view second) const;
    /// The byte by which the hub link tells the hub what kind of program it serves.
    void SetHubType(uint8_t type);

    // The console.

    /// A line for the console of the current prompt; true when it was taken. `promptOptional` asks for optional
    /// arguments too, `skipBuiltins` keeps the built-in verbs out.
    bool ParseCommand(std::string_view text, bool promptOptional = false, bool skipBuiltins = false);
    /// A line that the player typed.
    bool ParseUserCommand(std::string_view text, bool promptOptional = false, bool skipBuiltins = false);
    /// The n-th newest line of the history; nothing for 20 or more.
    std::optional<std::string> GetCommandHistory(int back) const;
    std::string GetCommandPrefix() const;
    void SetCommandPrefix(std::string_view prefix);
    std::optional<std::string> GetDefaultPromptText() const;
    /// The answers that the question being asked at the console offers, in their order: the buttons of an alert, the
    /// choices of the client's own questions. Empty when it offers none of its own, as when the world keeps the list.
    std::vector<std::string> GetQuestionChoices() const;
    /// The question being asked at the console is answered from a list that the world keeps, whatever the type of its
    /// answer: completing an empty answer has the world list it.
    bool QuestionListIsTheWorlds() const;
    void HidePromptState();
    void UnhidePromptState();
    /// The input event that the next commands come from; kind 0 is none.
    void CommandEvent(uint8_t kind, uint16_t value, bool newEvent);
    bool PlayingPromptIsOn() const;
    bool UrlPromptIsOn() const;
    /// The console is at one of its own prompts that come before a session: the key, its password, the address, or
    /// the wait while it connects and logs in.
    bool LoginPromptIsOn() const;
    /// Why the world said goodbye on the link connected last; none while it has not, as after a link that dropped.
    std::optional<GoodbyeReason> LastGoodbye() const;
    bool GetChatMode() const;
    bool GetMacroMode() const;
    void SetChatMode(bool on);
    void SetMacroMode(bool on);
    void PrintHelp(std::string_view topic);
    /// Completes the input line and hands it to `SetCompletion_CIO`. The full form and `skipBuiltins` matter for the
    /// world's commands; `GetCommandArgValuesList` also offers the commands that begin with ".".
    void ExpandCommand(std::string_view text, bool skipBuiltins = false);
    void FullExpandCommand(std::string_view text, bool skipBuiltins = false);
    void GetCommandArgValuesList(std::string_view text);
    void UserDoConfig(std::string_view name, std::string_view value);
    void GenConnectToServerCommand(std::string_view address);
    /// A link that needs the player's consent first.
    void AuthorizeLink(std::string_view address);
    void HandleLink(std::string_view address);
    /// Has the front end start the compiled world at `path` as a program of its own on `port`, which calls back
    /// once its port is open. Only a client that is also a server (`ZalkClientServer`) can; false otherwise, or when
    /// the front end does not start it.
    bool StartupServer(std::string_view path, uint16_t port);
    std::string ListToColumns(std::span<const std::string> items, int width) const;

    /// The front end's interface has loaded: the output held back for it is handled now, in its order.
    void SkinLoaded();
    /// The kind of the front end's memory that the sweep of the world's copy counts: what it keeps of the icons that
    /// the client loaded for it, which the sweep lets go the sooner the more there is.
    static constexpr uint8_t kIconMemory = 1;
    /// The memory that the front end uses, for the sweep of the world's copy.
    void ClientUsingMemory(uint8_t kind, bool freeing, uint32_t bytes);

    // The splash.

    /// The arrival of the resources is only reported to the front end until `SplashDelayFinished`.
    void DelayLogin();
    void SplashDelayFinished();
    /// Shows the client and tells the local pager to close its splash.
    virtual void CloseSplash_CIO();
    /// Text for the local pager's splash; with `markup`, line breaks become "<br>", "<li>" becomes "- " and other
    /// tags go. 0 when no local pager is connected.
    virtual int PutsSplash_CIO(std::string_view text, bool markup);

    // The hub.

    void AddFriend(std::string_view key);
    void DelFriend(std::string_view key);
    void AddFoe(std::string_view key);
    void DelFoe(std::string_view key);
    /// Off tells the hub that the pager is off; on registers it again.
    void EnablePager(bool on);
    /// Goes over the friends online as when the hub changed them, so that a join waited for may be offered.
    void GetFriendInfo();
    /// Two texts and a number for the local pager; 0 when none is connected, else 1.
    int PutsPager(std::string_view first, std::string_view second, uint8_t number);
    void ConnectToOrvakPager();
    /// Whether the hub link has a link to the local pager.
    bool HasProxy() const;
    /// Asks, then removes the game installed from the hub under that hub path.
    void UninstallMyHub(std::string_view hubPath);
    /// Pages the keys with the text, from `sender` when it stands in for the key's own; `replyId`, unless -1, is the
    /// world's question that the pages answer, which hears how many went. The number of keys paged.
    uint16_t SendPages(std::optional<std::string_view> sender, std::span<const std::string> recipients, int32_t replyId,
                       uint8_t flags, std::string_view text);

    // Display effects.

    void TurnRequestedGlitzOn(uint8_t mask);
    void TurnRequestedGlitzOff(uint8_t mask);
    void TurnSupportedGlitzOn(uint8_t mask);
    void TurnSupportedGlitzOff(uint8_t mask);

    // Text for the input line, in the connected states.

    /// The verb's name as one word and a space.
    std::string GenVerbText(std::string_view verb) const;
    /// The text with the argument appended as one quoted word and a space.
    std::string GenAddArgText(std::string_view text, std::string_view argument) const;
    /// The text with a word appended that names the object as the next argument takes it: its name, and after a dot
    /// its place among the values of that name. None when the object is none of those values, or outside the
    /// connected states.
    std::optional<std::string> GenAddArgText(std::string_view text, Cid object) const;
    /// The command parser's usage lines or errors for a typed line, in the connected states; none for a console
    /// command and in the other states.
    std::optional<std::string> GetHelpStr(std::string_view text);

    // The client script.

    /// Loads the user's script of that name, replacing the default definitions; nothing when there is none.
    void LoadDefaultScript(std::string_view name);
    /// Runs the macro that the first word names, with the rest of the text as its arguments; false when none.
    bool ExecMacro(std::string_view text);

    // The stat and verb panels.

    /// The player's mob, or null while it is unknown.
    Cid GetPlayerCid() const;
    /// The panels, with their fixed lines brought up to date.
    KWStatRecord* GetStats();
    /// The panel that the player chooses; the number of panels chooses the verb panel. The world is told.
    void SetCurStatPanel(uint16_t index);
    /// The object whose stats the player wants to see; the world is told.
    void SetCurStatCid(Cid object);
    void SetFrontendStatsAreVisible(bool visible);
    void SetFrontendVerbsAreVisible(bool visible);
    /// The verbs that apply to an object, the player's verbs and the player's private verbs, as names and categories:
    /// at most as many as the arrays hold (an empty array is skipped); the number listed is returned.
    uint16_t GetVerbList(Cid object, std::span<std::string> names, std::span<std::string> categories);
    uint16_t GetPlayerVerbList(std::span<std::string> names, std::span<std::string> categories);
    uint16_t GetPrivateVerbList(std::span<std::string> names, std::span<std::string> categories);

    // Single objects.

    /// The name that the player sees for the object, and its suffix.
    std::string GetCidName(Cid object);
    std::string GetCidSuffix(Cid object);
    /// Where the object is: its turf, the player for what the player carries, the area for what is in it, or the
    /// place that the stat panel gives for the object it shows; null for anywhere else.
    Cid GetCidLoc(Cid object);
    /// The object's pointer of that mode: its kind, and for the kinds that draw an icon the icon's frame. False, with
    /// `kInactive` and no frame, when the object has no look.
    bool GetCidPointer(Cid object, PointerModeEnum mode, PointerEnum& kind, uint32_t& icon);
    int8_t GetCidMouseOpacity(Cid object);
    bool CidIsDropZone(Cid object);
    /// Also true for two references to one turf, by place and by map index.
    bool CidsEqual(Cid first, Cid second);
    /// The object as the world's reference text, "[0x...]"; "null" for one that the world cannot be told of.
    std::string CidToRef(Cid object);
    /// The frames of the icons that the object shows, in the order they are drawn, as many as `icons` holds; the
    /// number written.
    uint16_t GetCidIconList(Cid object, std::span<uint32_t> icons);

    // The world's resources.

    /// Hands the front end the file of a sound resource through `LoadSound_CIO`; false when it is not there yet.
    bool LookupSound(uint32_t resourceId);
    /// The least time, in ticks, that an unused icon of the resource stays loaded; 0 for an unknown id.
    int32_t GetKeepTime(uint32_t resourceId) const;
    /// The frame that a loaded icon shows by default: its unnamed state facing south, as it starts. 0xFFFF for an
    /// icon that is unknown, not loaded or has no such state, with the world's icon size. Either size may be null.
    uint32_t GetIconDefaultFrame(uint32_t resourceId, uint16_t* width, uint16_t* height) const;
    /// A folder of the front end's own skin files: a file asked for by a name that no resource of the world has is
    /// looked for there.
    void SetLocalSkinPath(std::string_view folder);
    /// Copies every entry of the resource file at `path` into the client's cache; the number of the file's entries
    /// that the cache then holds. 0 for a file that is no resource file, or the client's cache itself.
    int ImportResources(std::string_view path);
    /// Empties the cache of resources: its file goes, with the whole cache folder, and an empty one opens in its
    /// place. True when the cache's file could be deleted.
    bool ResetCache();
    /// Unloads every loaded icon.
    void ResetIcons();

    // Files on their way.

    /// The answer to `ConfirmDownload_CIO` that the front end took: the path to save the file of that CRC to, or no
    /// path or no `accept` to refuse it.
    void ContinueWithDownload(std::string_view path, bool accept, uint32_t crc);
    /// The answer to `ConfirmOpenFile_CIO` that the front end took, for the file of that CRC.
    void ContinueWithRun(bool accept, uint32_t crc);
    /// Stops the installation of a game from the hub, the files asked of the web and the file coming from the world.
    void CancelDownload();
    void CancelRun() { CancelDownload(); }
    /// Stops the files going to the world.
    void CancelUpload();
    void CancelUploads() { CancelUpload(); }

    // Movement and the mouse. Each answers whether a command was made.

    /// The display list of the map control `mapId` (empty for the main map), built anew with `rebuild`: 1 when it
    /// differs from the last. Read it only while holding its `Lock`.
    char GetMapIcons(const char* mapId, client::MapIconList** out, uint8_t textMode, uint8_t rebuild);
    /// Places the screen objects anew, and tells `SetMapView_CIO` the box of every secondary map control that they
    /// fill.
    void RefreshScreens();
    /// Hands `SetMousePointers_CIO` the pointers of the client's look as they show now.
    void RefreshCursors();

    bool GenMoveCommand(uint8_t direction);
    bool GenWalkCommand(uint8_t direction);
    bool GenClickCommand(const MouseParams& mouse);
    bool GenDblClickCommand(const MouseParams& mouse);
    bool GenMouseDownCommand(const MouseParams& mouse);
    bool GenMouseUpCommand(const MouseParams& mouse);
    bool GenMouseOverCommand(const MouseParams& mouse);
    bool GenMouseMoveCommand(const MouseParams& mouse);
    bool GenMouseWheelCommand(const MouseParams& mouse);
    bool GenMouseDragCommand(const MouseParams& source, const MouseParams& current);
    bool GenMouseDragMoveCommand(const MouseParams& source, const MouseParams& current);
    bool GenMouseDropCommand(const MouseParams& source, const MouseParams& current);

    // The link.

    /// 0 while no game link is open.
    uint32_t GetServerVersion() const;
    /// 0 while no link is open.
    uint32_t GetRemoteServerPort() const;
    /// The peer's address; `fallback` for a link within the process; nothing while no link is connected.
    std::optional<std::string> GetServerIP(std::string_view fallback) const;
    /// The index-th of the recent connections, the newest first; false when there are fewer.
    bool GetConnectionInfo(uint16_t index, std::string* address, std::string* worldName, std::string* keyName) const;
    /// Whether to offer the player to summon friends to the world: others can reach it, and the player's location
    /// may be told unless the world is one that the hub lists.
    int ShouldOfferToSummon();
    float GetTickLag() const;
    float GetServerTickLag() const;
    float GetClientTickLag() const;
    bool IsDebuggingNetwork() const { return false; }
    void DebugNetwork(bool /*on*/) {}
    void RequestServerProfile(std::optional<std::string_view> mode, bool clear);

    // Profiling. `AddToClientProfile` may be called on any thread.

    static constexpr unsigned kProfileCategories = 15;
    void EnableClientProfile(bool on);
    bool ClientProfilingEnabled() const;
    void AddToClientProfile(unsigned category, uint64_t time);
    void ResetClientProfile();
    void RequestClientProfile(std::span<uint64_t, kProfileCategories> totals,
                              std::span<uint64_t, kProfileCategories> counts) const;

    // What the library asks of the front end: text.

    void DebugIO_Event(const char* text) override { PutsDebug_CIO(text); }
    /// Output of the world; an empty control means the default output.
    virtual void Output_CIO(std::string_view text, std::string_view control) = 0;
    /// No document: clear the browser.
    virtual void Browse_CIO(std::optional<std::string_view> document, std::string_view options) = 0;
    virtual void OutputObject_CIO(CidKind kind, uint32_t index, std::string_view control) = 0;
    virtual void ForwardText_CIO(std::string_view text) = 0;
    virtual void PutsHtml_CIO(std::string_view text) = 0;
    virtual void PutsStatus_CIO(std::string_view text) = 0;
    /// Console text. `failure` marks the texts of a link that failed or closed.
    virtual void Puts_CIO(std::string_view text, bool failure) = 0;
    virtual void EchoCommand_CIO(std::string_view text) = 0;
    virtual void PutsDebug_CIO(std::string_view text) = 0;
    virtual void ForwardSessionText_CIO(std::string_view text) = 0;

    // The connection.

    virtual void ConnectionClosed_CIO() {}
    /// A link that had been made ended without being asked to.
    virtual void AutoReconnect_CIO() {}
    virtual void ReconnectStarted_CIO() = 0;
    virtual void ClientCleared_CIO() = 0;
    virtual void AddressListChanged_CIO() = 0;
    /// `world` is empty after a failed connection.
    virtual void SetWorldInfo_CIO(std::string_view world, uint32_t value) = 0;
    virtual void WorldUrl_CIO(std::string_view /*address*/) {}
    /// An address that the client does not open itself.
    virtual void OpenUrl_CIO(std::string_view address) = 0;
    /// Control texts such as "<close>" and "<c> failed"; true when the front end took the text.
    virtual bool Control_CIO(std::string_view text, bool flag) = 0;
    virtual void ShowClient_CIO(bool show) = 0;
    virtual void CertFailed_CIO() {}
    virtual void ClientShutdown_CIO() = 0;
    virtual void TickDone_CIO() = 0;
    virtual void FlushSockets_CIO() {}
    virtual bool AllowGuestLogin_CIO() = 0;
    virtual void LoginResult_CIO(bool success, bool flag) = 0;
    virtual bool KeyFileNotice_CIO(int status, std::optional<std::string_view> text) = 0;
    /// The hub session asks for a key's password; false asks at the console.
    virtual bool PasswordBox_CIO() { return false; }
    virtual bool HubQuery_CIO(std::string_view first, std::string_view second) = 0;
    virtual bool HubFailed_CIO(std::string_view text) = 0;
    /// A line of the hub about the pager and the games: `open` is whether the pager is open. False prints it.
    virtual bool GameNotice_CIO(uint32_t open, std::string_view text) = 0;

    // The interface.

    virtual void SetInterfaceParams_CIO(std::string_view control, std::span<const std::string_view> params) = 0;
    virtual void GetInterfaceParams_CIO(std::string_view control, std::span<std::string> params) = 0;
    virtual std::string InterfaceExists_CIO(std::string_view control) = 0;
    virtual void CloneInterfaceElement_CIO(std::string_view from, std::string_view to) = 0;
    virtual void ShowInterfaceElement_CIO(std::string_view control, bool show) = 0;
    /// The map control `mapId` (empty for the main map) is to show this part of the world; a secondary control shows
    /// the box of cells that its screen objects fill.
    virtual void SetMapView_CIO(std::string_view mapId, const MapViewRecord& view) = 0;
    virtual void SetIconSize_CIO(uint16_t width, uint16_t height, uint8_t mapFormat) = 0;
    virtual void SetSessionExtra_CIO(uint8_t value) = 0;
    virtual void SetNormalMap_CIO(uint8_t value) = 0;
    virtual void SetWorldByte2_CIO(uint8_t value) = 0;
    virtual void SetWorldByte1_CIO(uint8_t value) = 0;
    virtual void SkinInfo_CIO(uint32_t /*value*/, std::string_view /*text*/, uint16_t /*flags*/) {}
    /// (nothing, nothing, 0) clears the skin.
    virtual void LoadSkin_CIO(std::optional<std::string_view> skin, std::optional<std::string_view> second,
                              uint16_t flags) = 0;
    virtual bool SkinLoaded_CIO() { return true; }
    /// True holds the world's output until the front end is ready.
    virtual bool DelayOutput_CIO() { return false; }
    virtual void Notice_CIO(uint16_t flags) = 0;
    virtual void UIAction_CIO(uint32_t action, uint32_t argument, std::string_view text) = 0;
    /// The console prompt; `echo` is false for a password.
    virtual void SetPrompt_CIO(std::string_view prompt, std::string_view second, bool echo) = 0;
    virtual void RefreshStatPanels_CIO() = 0;
    virtual void EnumShownCids_CIO(const std::function<void(Cid)>& shown) = 0;
    virtual int16_t ConsoleWidth_CIO() = 0;
    /// The front end's own options, with a line of help each.
    virtual int OptionList_CIO(std::vector<std::string>& names, std::vector<std::string>& helps) = 0;
    /// `index` counts among the front end's own options.
    virtual bool SetOption_CIO(int index, std::string_view value) = 0;
    virtual bool UnknownOption_CIO(std::string_view name) = 0;
    virtual void Redraw_CIO() = 0;
    virtual void SetInputText_CIO(std::string_view text) = 0;
    virtual void AddMacroKey_CIO(std::string_view key, std::string_view description, std::string_view returnText,
                                 bool oldStyle) = 0;
    virtual void SetMousePointers_CIO(uint32_t all, uint32_t normal, uint32_t over, uint32_t drag, uint32_t drop,
                                      uint32_t flags) = 0;

    // Questions. Each answers 0 when the front end did not take it (the console asks instead), 1 when it did and 2
    // when it did but the answer is not complete yet. The four texts are the command, the title, the default and the
    // message; `allowNull` lets the answer be nothing.

    virtual int AlertBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                             std::string_view message, bool allowNull) = 0;
    virtual int FileBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                            std::string_view message, bool allowNull, bool icon, bool sound, bool file) = 0;
    virtual int TextBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                            std::string_view message, bool allowNull) = 0;
    virtual int PasswordInputBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                                     std::string_view message, bool allowNull) = 0;
    virtual int ListBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                            std::string_view message, bool allowNull) = 0;
    virtual int ColorBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                             std::string_view message, bool allowNull) = 0;
    virtual int NumberBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                              std::string_view message, bool allowNull, float low, float high) = 0;
    virtual int MessageTextBox_CIO(std::string_view command, std::string_view title, std::string_view fallback,
                                   std::string_view message, bool allowNull) = 0;
    virtual void CloseDialog_CIO() = 0;
    virtual void ShowCompletions_CIO(std::span<const std::string_view> names) = 0;
    virtual void NestedCompletions_CIO(std::span<const std::string_view> names) = 0;
    virtual void SetCompletion_CIO(uint32_t position, std::string_view text) = 0;
    virtual bool ConfirmLink_CIO(std::string_view address) = 0;
    virtual bool ConfirmOpenFile_CIO(std::string_view name, uint32_t size, uint32_t crc) = 0;
    virtual bool ConfirmDownload_CIO(std::string_view name, uint32_t size, uint32_t crc) = 0;

    // Files and transfers.

    virtual void RunFile_CIO(std::string_view file, uint32_t size, uint32_t crc, uint8_t type,
                             std::string_view name) = 0;
    virtual void OutputFile_CIO(std::string_view file, uint32_t size, uint32_t crc, uint8_t type, std::string_view name,
                                std::string_view extra) = 0;
    virtual void BrowseFile_CIO(std::string_view file, uint32_t size, uint32_t crc, uint8_t type, std::string_view name,
                                std::string_view text) = 0;
    virtual void BrowseResource_CIO(std::string_view file, uint32_t size, uint32_t crc, uint8_t type,
                                    std::string_view name) = 0;
    virtual void ResourceFile_CIO(std::string_view file, uint32_t size, uint32_t crc, uint8_t type,
                                  std::string_view name) = 0;
    virtual void DownloadProgress_CIO(uint32_t done, uint32_t total, uint32_t id) = 0;
    virtual void DownloadDone_CIO(uint32_t id, bool success) = 0;
    virtual void UploadProgress_CIO(uint32_t done, uint32_t total, uint32_t id) = 0;
    virtual void UploadDone_CIO(uint32_t id, bool success) = 0;
    virtual void TransferActivity_CIO() = 0;
    /// True makes the client wait for the front end to resume it.
    virtual bool BeginDelay_CIO(uint8_t /*kind*/, std::string_view /*text*/) { return false; }
    virtual bool DelayForPreloadRsc() { return false; }
    virtual bool IgnorePreloadRscUrl(std::string_view /*address*/) { return false; }
    /// A resource archive that the world named is open; its file, or none.
    virtual void PreloadedRsc_CIO(std::string_view /*address*/, const UrlResourceInfo* /*archive*/) {}
    virtual void ResourcesReceived_CIO(bool /*nothingMissing*/) {}

    // Icons, sounds and the map.

    virtual QXIcon* GetIconObject_CIO(uint32_t resourceId) = 0;
    virtual void ReleaseIcon_CIO(uint32_t resourceId, bool unloaded) = 0;
    virtual void IconLoaded_CIO(uint32_t resourceId) = 0;
    virtual QXIcon* FindIconObject_CIO(uint32_t resourceId) = 0;
    /// The size at which the front end shows the icon, in pixels: width and height.
    virtual std::pair<int, int> IconSize_CIO(uint32_t iconId) = 0;
    /// False when the front end does not measure.
    virtual bool MeasureMaptext_CIO(std::string_view /*text*/, int32_t* /*bounds*/, std::string_view /*style*/) {
        return false;
    }
    virtual bool SoundQuery_CIO(std::vector<SoundChannelInfo>& /*channels*/) { return false; }
    /// Draws a picture of one object, a display list of its own, into `image`, which it sizes; false when nothing
    /// was drawn, which is all that the library's own answer does.
    virtual bool Render_CIO(client::MapIconList* icons, PixBits& image);
    virtual void LoadSound_CIO(uint32_t resourceId, uint8_t entryType, std::FILE* data, uint32_t size) = 0;
    virtual void PlaySound_CIO(const Sound& sound) = 0;
    virtual void StopAllSounds_CIO() = 0;
    virtual void ProfileResults_CIO(int /*kind*/, std::span<const ProfileInfo> /*procs*/) {}

    // Never called by the library; a front end may leave them empty.

    virtual void HostCall23_CIO() {}
    virtual void HostCall57_CIO() {}
    virtual void HostCall67_CIO() {}
    virtual void HostCall68_CIO() {}

private:
    void EffectsChanged();

    client::ZalkClientCore* core = nullptr;
    bool guest = false;
};

}  // namespace orvak
