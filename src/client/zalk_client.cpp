// The facade: each method hands its work to the part of the client that does it.

#include "api/zalk_client.h"

#include <algorithm>

#include "client/commands/key_logins.h"
#include "client/commands/mouse_commands.h"
#include "client/commands/movement.h"
#include "client/commands/parse_words.h"
#include "client/console/completion.h"
#include "client/console/help.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/files/locations.h"
#include "utils/game_text/columns.h"
#include "utils/game_text/command_words.h"
#include "utils/library_version.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak {

using client::PromptState;

ZalkClient::ZalkClient() : ZalkClient(TimeLib::Instance()) {}

ZalkClient::ZalkClient(TimeLib& timers) : core(new client::ZalkClientCore(*this, timers)) {}

ZalkClient::~ZalkClient() {
    delete core;
}

// Starting and stopping.

void ZalkClient::InitClient() {
    TraceCheckpoint();
    core->ClearClientState();
    core->resources.OpenCache(GetRscFile(client::ResourceTable::kCacheName));
    core->options.ApplyStored();
    ReconnectStarted_CIO();
    static bool welcomed = false;
    if (!std::exchange(welcomed, true)) {
        client::ClientStatusPrintf("Welcome ORVAK! (%s Version %u.%u)\n", kOrvakLabel, kOrvakVersion, kOrvakBuild);
    }
    core->tick.Start();
    core->console.RefreshPrompt(true);
}

void ZalkClient::ClearClient() {
    TraceCheckpoint();
    core->ClearClientState();
}

void ZalkClient::CloseClient() {
    TraceCheckpoint();
    core->connection.DestroyLink();
    core->ClearClientState();
    core->resources.CloseCache();
    core->web.Close();
    core->console.Clear();
    core->recent.Clear();
    core->keys.Close();
    core->tick.Stop();
}

void ZalkClient::TickClient() {
    core->tick.Tick();
}

void ZalkClient::StartShutdown() {
    TraceCheckpoint();
    core->tick.StartShutdown();
}

void ZalkClient::SetShutdownClient(bool shutDown) {
    if (orvak_crash_trace) InternalCrashTraceMsg("SetShutdownClient(%d)\n", shutDown ? 1 : 0);
    if (!core) return;
    if (!core->shutdown && shutDown) ClientShutdown_CIO();
    core->shutdown = shutDown;
}

bool ZalkClient::GetShutdownClient() const {
    return core && core->shutdown;
}

// Logging in and keys.

void ZalkClient::GuestLogin() {
    TraceCheckpoint();
    client::AddGuestKeyIfMissing(*core);
    guest = true;
    client::LoginWithKey(*core, client::kGuestKeyName, client::GuestPassword(), PwordCryptLevel::kPlain);
}

bool ZalkClient::GenKeyLoginCommand(std::string_view key, std::string_view password, PwordCryptLevel level) {
    TraceCheckpoint();
    guest = key == client::kGuestKeyName;
    return client::LoginWithKey(*core, key, password, level);
}

bool ZalkClient::GenRovingKeyLoginCommand(std::string_view key, std::string_view domain, std::string_view password,
                                          bool download, PwordCryptLevel level) {
    TraceCheckpoint();
    guest = false;
    return client::LoginWithRovingKey(*core, key, domain, password, download, level);
}

void ZalkClient::Logout(bool closeHubLink) {
    TraceCheckpoint();
    core->keys.CloseCurrent();
    core->hub->Logout();
    if (closeHubLink) core->hub->Close();
}

// The splash.

void ZalkClient::CloseSplash_CIO() {
    ShowClient_CIO(true);
    PutsPager(client::kCloseSplash, "", 0);
}

int ZalkClient::PutsSplash_CIO(std::string_view text, bool markup) {
    return PutsPager(client::CWendaxClient::SplashText(text, markup), "", 0);
}

// The hub.

void ZalkClient::AddFriend(std::string_view key) {
    core->hub->FriendListChange(key, FriendListOp::kAddFriend);
}

void ZalkClient::DelFriend(std::string_view key) {
    core->hub->FriendListChange(key, FriendListOp::kRemoveFriend);
}

void ZalkClient::AddFoe(std::string_view key) {
    core->hub->FriendListChange(key, FriendListOp::kAddFoe);
}

void ZalkClient::DelFoe(std::string_view key) {
    core->hub->FriendListChange(key, FriendListOp::kRemoveFoe);
}

void ZalkClient::EnablePager(bool on) {
    core->hub->SetPagerReporting(on);
}

void ZalkClient::GetFriendInfo() {
    core->hub->RefreshOnline();
}

int ZalkClient::PutsPager(std::string_view first, std::string_view second, uint8_t number) {
    return core->hub->PutsToPager(first, second, number) ? 1 : 0;
}

void ZalkClient::ConnectToOrvakPager() {
    core->hub->ConnectToProxyPager(true);
}

bool ZalkClient::HasProxy() const {
    return core->hub->Proxy() != nullptr;
}

void ZalkClient::SetHubType(uint8_t type) {
    WendaxClient::SetHubType(type);
}

void ZalkClient::UninstallMyHub(std::string_view hubPath) {
    core->hub->Uninstall(hubPath);
}

uint16_t ZalkClient::SendPages(std::optional<std::string_view> sender, std::span<const std::string> recipients,
                               int32_t replyId, uint8_t flags, std::string_view text) {
    constexpr int32_t kNoReply = -1;
    client::PageRecord record{.recipients = {recipients.begin(), recipients.end()}, .text = std::string(text)};
    if (replyId != kNoReply) record.replyId = static_cast<uint32_t>(replyId);
    if (sender) record.sender = std::string(*sender);
    record.flags = flags;
    const auto count = static_cast<uint16_t>(std::min<size_t>(recipients.size(), UINT16_MAX));
    core->hub->SendPageRecord(std::move(record));
    return count;
}

std::string ZalkClient::GetCurrentLoginKey() const {
    return core->keys.CurrentName();
}

uint16_t ZalkClient::GetKeyList(std::span<std::string> names) const {
    const std::vector<std::string>& all = core->keys.Names();
    const size_t count = std::min(all.size(), names.size());
    std::copy_n(all.begin(), count, names.begin());
    return static_cast<uint16_t>(count);
}

uint16_t ZalkClient::KeyIsInstalled(std::string_view name) const {
    return core->keys.FindKeyIndex(name);
}

PwordCryptLevel ZalkClient::KeyPasswordEncryptionLevel(std::string_view name) const {
    return core->keys.KeyPasswordLevel(name);
}

int ZalkClient::DeleteKey(std::string_view name) {
    TraceCheckpoint();
    return core->keys.DeleteKey(name) ? 1 : 0;
}

bool ZalkClient::KeyNamesEquivalent(std::string_view first, std::string_view second) const {
    return ToCkey(first) == ToCkey(second);
}

// The console.

bool ZalkClient::ParseCommand(std::string_view text, bool promptOptional, bool skipBuiltins) {
    TraceCheckpoint();
    return core->console.InterpretLine(text, false, promptOptional, skipBuiltins);
}

bool ZalkClient::ParseUserCommand(std::string_view text, bool promptOptional, bool skipBuiltins) {
    TraceCheckpoint();
    client::Console& console = core->console;
    const std::string line(text);
    const bool echo = console.EchoOfState() && client::IsConnectedState(console.State());
    if (console.State() == PromptState::kHub && console.echoCommands && console.EchoOfState()) {
        console.EchoCommandLine(line);
    }
    // What a world left in the input line stays its word, though the player sends it.
    std::optional<client::WorldsWord> spoken;
    if (console.KeepsWorldsWord(line)) spoken.emplace(*core);
    const bool typedBefore = std::exchange(console.typedByUser, true);
    const bool taken = console.InterpretLine(line, echo, promptOptional, skipBuiltins);
    console.typedByUser = typedBefore;
    return taken;
}

std::optional<std::string> ZalkClient::GetCommandHistory(int back) const {
    if (back < 0) return std::nullopt;
    return core->console.GetHistory(static_cast<size_t>(back));
}

std::string ZalkClient::GetCommandPrefix() const {
    return core->console.CommandPrefix();
}

void ZalkClient::SetCommandPrefix(std::string_view prefix) {
    core->console.SetCommandPrefix(prefix);
}

std::optional<std::string> ZalkClient::GetDefaultPromptText() const {
    return core->console.DefaultPromptText();
}

std::vector<std::string> ZalkClient::GetQuestionChoices() const {
    const client::InputPrompt* question = core->console.HeadQuestion();
    if (!question || core->console.State() != client::PromptState::kQuestion) return {};
    return question->WorldChoices();
}

bool ZalkClient::QuestionListIsTheWorlds() const {
    const client::InputPrompt* question = core->console.HeadQuestion();
    if (!question || core->console.State() != client::PromptState::kQuestion) return false;
    return question->replyAsCommand && question->ListSource() == client::parse_words::kSourceList;
}

void ZalkClient::HidePromptState() {
    core->console.HidePrompt();
}

void ZalkClient::UnhidePromptState() {
    core->console.UnhidePrompt();
}

void ZalkClient::CommandEvent(uint8_t kind, uint16_t value, bool newEvent) {
    core->commands.SetCommandEvent(kind, value, newEvent);
}

bool ZalkClient::PlayingPromptIsOn() const {
    return client::IsConnectedState(core->console.State());
}

bool ZalkClient::UrlPromptIsOn() const {
    return core->console.State() == PromptState::kAddress;
}

std::optional<GoodbyeReason> ZalkClient::LastGoodbye() const {
    return core->connection.lastGoodbye;
}

bool ZalkClient::LoginPromptIsOn() const {
    switch (core->console.State()) {
        case PromptState::kKey:
        case PromptState::kAddress:
        case PromptState::kPassword:
        case PromptState::kConnecting:
        case PromptState::kLoggingIn: return true;
        default: return false;
    }
}

bool ZalkClient::GetChatMode() const {
    return core->console.ChatMode();
}

bool ZalkClient::GetMacroMode() const {
    return core->console.MacroMode();
}

void ZalkClient::SetChatMode(bool on) {
    core->console.SetChatMode(on);
}

void ZalkClient::SetMacroMode(bool on) {
    core->console.SetMacroMode(on);
}

void ZalkClient::PrintHelp(std::string_view topic) {
    TraceCheckpoint();
    client::PrintHelp(*core, topic);
}

void ZalkClient::ExpandCommand(std::string_view text, bool skipBuiltins) {
    TraceCheckpoint();
    client::ExpandCommand(*core, text, false, false, skipBuiltins);
}

void ZalkClient::FullExpandCommand(std::string_view text, bool skipBuiltins) {
    TraceCheckpoint();
    client::ExpandCommand(*core, text, false, true, skipBuiltins);
}

void ZalkClient::GetCommandArgValuesList(std::string_view text) {
    TraceCheckpoint();
    client::ExpandCommand(*core, text, true);
}

void ZalkClient::UserDoConfig(std::string_view name, std::string_view value) {
    TraceCheckpoint();
    core->options.UserDoConfig(name, value);
}

void ZalkClient::GenConnectToServerCommand(std::string_view address) {
    TraceCheckpoint();
    core->OpenClientUrl(address, false);
}

void ZalkClient::AuthorizeLink(std::string_view address) {
    TraceCheckpoint();
    core->console.AuthorizeLink(address);
}

void ZalkClient::HandleLink(std::string_view address) {
    TraceCheckpoint();
    core->OpenClientUrl(address, false);
}

bool ZalkClient::StartupServer(std::string_view path, uint16_t port) {
    TraceCheckpoint();
    return core->hosting.StartupServer(path, port, [](std::string_view, uint32_t, uint32_t) {});
}

std::string ZalkClient::ListToColumns(std::span<const std::string> items, int width) const {
    return FormatColumns(items, static_cast<size_t>(std::max(width, 1)));
}

void ZalkClient::SkinLoaded() {
    TraceCheckpoint();
    core->dispatcher.ReplayOutput();
}

static_assert(ZalkClient::kIconMemory == client::ClientWorld::kSweptMemoryKind);

void ZalkClient::ClientUsingMemory(uint8_t kind, bool freeing, uint32_t bytes) {
    core->world.ClientUsingMemory(kind, freeing, bytes);
}

// The splash.

void ZalkClient::DelayLogin() {
    TraceCheckpoint();
    core->resources.splashDelay = true;
}

void ZalkClient::SplashDelayFinished() {
    TraceCheckpoint();
    if (!std::exchange(core->resources.splashDelay, false)) return;
    core->resources.CheckRequired(true);
}

// Display effects.

void ZalkClient::EffectsChanged() {
    core->RecomputeEffects();
    core->tick.redraw = true;
}

void ZalkClient::TurnRequestedGlitzOn(uint8_t mask) {
    core->effects.requested |= mask;
    EffectsChanged();
}

void ZalkClient::TurnRequestedGlitzOff(uint8_t mask) {
    core->effects.requested &= static_cast<uint8_t>(~mask);
    EffectsChanged();
}

void ZalkClient::TurnSupportedGlitzOn(uint8_t mask) {
    core->effects.supported |= mask;
    EffectsChanged();
}

void ZalkClient::TurnSupportedGlitzOff(uint8_t mask) {
    core->effects.supported &= static_cast<uint8_t>(~mask);
    EffectsChanged();
}

// Text for the input line.

std::string ZalkClient::GenVerbText(std::string_view verb) const {
    if (!PlayingPromptIsOn()) return {};
    return StrCat(EscapeCommandWord(verb), " ");
}

std::string ZalkClient::GenAddArgText(std::string_view text, std::string_view argument) const {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return StrCat(text, quoted, "\" ");
}

// The map.

char ZalkClient::GetMapIcons(const char* mapId, client::MapIconList** out, uint8_t textMode, uint8_t rebuild) {
    TraceCheckpoint();
    // The main map's builds step the particles, which every map's list then shows; once the list has marked the sets
    // that it shows, those out of view or finished are let go.
    const bool mainMap = !mapId || *mapId == '\0';
    const bool stepped = out && rebuild && mainMap && core->StepParticles();
    const char built = core->display.BuildMapIcons(mapId ? mapId : "", out, textMode != 0, rebuild != 0);
    if (stepped) core->SweepParticles();
    // A build places the screen objects anew when they changed, which may make or size a secondary map control.
    core->ReportControlBoxes(true);
    return built;
}

// Movement and the mouse.

bool ZalkClient::GenMoveCommand(uint8_t direction) {
    TraceCheckpoint();
    const char* line = client::MoveLine(direction);
    if (!line || !PlayingPromptIsOn()) return false;
    return core->console.RunLine(line);
}

bool ZalkClient::GenWalkCommand(uint8_t direction) {
    TraceCheckpoint();
    const char* line = client::MoveLine(direction);
    if (!line || !PlayingPromptIsOn()) return false;
    core->console.RunLine(".walk");
    const bool moved = core->console.RunLine(line);
    core->console.RunLine(".walk");
    return moved;
}

bool ZalkClient::GenClickCommand(const MouseParams& mouse) {
    return client::GenMouseCommand(*core, client::BuiltinVerb::kClick, mouse);
}

bool ZalkClient::GenDblClickCommand(const MouseParams& mouse) {
    return client::GenMouseCommand(*core, client::BuiltinVerb::kDblClick, mouse);
}

bool ZalkClient::GenMouseDownCommand(const MouseParams& mouse) {
    return client::GenMouseCommand(*core, client::BuiltinVerb::kMouseDown, mouse);
}

bool ZalkClient::GenMouseUpCommand(const MouseParams& mouse) {
    return client::GenMouseCommand(*core, client::BuiltinVerb::kMouseUp, mouse);
}

bool ZalkClient::GenMouseOverCommand(const MouseParams& mouse) {
    return client::GenMouseCommand(*core, client::BuiltinVerb::kMouseOver, mouse);
}

bool ZalkClient::GenMouseMoveCommand(const MouseParams& mouse) {
    return client::GenMouseCommand(*core, client::BuiltinVerb::kMouseMove, mouse);
}

bool ZalkClient::GenMouseWheelCommand(const MouseParams& mouse) {
    return client::GenWheelCommand(*core, mouse);
}

bool ZalkClient::GenMouseDragCommand(const MouseParams& source, const MouseParams& current) {
    return client::GenDragCommand(*core, client::BuiltinVerb::kMouseDrag, source, current);
}

bool ZalkClient::GenMouseDragMoveCommand(const MouseParams& source, const MouseParams& current) {
    return client::GenDragCommand(*core, client::BuiltinVerb::kMouseDragMove, source, current);
}

bool ZalkClient::GenMouseDropCommand(const MouseParams& source, const MouseParams& current) {
    return client::GenDragCommand(*core, client::BuiltinVerb::kMouseDrop, source, current);
}

// The link.

uint32_t ZalkClient::GetServerVersion() const {
    return core->connection.Link() ? core->connection.serverVersion : 0;
}

uint32_t ZalkClient::GetRemoteServerPort() const {
    const client::GameLink* link = core->connection.Link();
    return link && link->IsOpen() ? link->GetRemotePort() : 0;
}

std::optional<std::string> ZalkClient::GetServerIP(std::string_view fallback) const {
    const client::GameLink* link = core->connection.Link();
    if (!link || !link->connected) return std::nullopt;
    if (link->IsLoopback()) return std::string(fallback);
    if (!link->GetFirstAddress().empty()) return link->GetFirstAddress();
    if (!link->GetName().empty()) return link->GetName();
    return std::string(fallback);
}

bool ZalkClient::GetConnectionInfo(uint16_t index, std::string* address, std::string* worldName,
                                   std::string* keyName) const {
    const client::RecentConnection* recent = core->recent.Get(index);
    if (!recent) return false;
    if (address) *address = recent->address;
    if (worldName) *worldName = recent->worldName;
    if (keyName) *keyName = recent->keyName;
    return true;
}

int ZalkClient::ShouldOfferToSummon() {
    return core->connection.ShouldOfferToSummon() ? 1 : 0;
}

float ZalkClient::GetTickLag() const {
    return static_cast<float>(core->tick.intervalMicroseconds) / 1e6F;
}

float ZalkClient::GetServerTickLag() const {
    return static_cast<float>(core->tick.serverTickLagMicroseconds) / 1e6F;
}

float ZalkClient::GetClientTickLag() const {
    return static_cast<float>(core->tick.clientTickLagMilliseconds) / 1000.0F;
}

void ZalkClient::RequestServerProfile(std::optional<std::string_view> mode, bool clear) {
    TraceCheckpoint();
    core->RequestServerProfile(mode, clear);
}

// Profiling.

void ZalkClient::EnableClientProfile(bool on) {
    if (core) core->profiling = on;
}

bool ZalkClient::ClientProfilingEnabled() const {
    return core && core->profiling;
}

void ZalkClient::AddToClientProfile(unsigned category, uint64_t time) {
    if (core) core->AddToProfile(category, time);
}

void ZalkClient::ResetClientProfile() {
    if (core) core->ResetProfile();
}

void ZalkClient::RequestClientProfile(std::span<uint64_t, kProfileCategories> totals,
                                      std::span<uint64_t, kProfileCategories> counts) const {
    std::ranges::fill(totals, 0);
    std::ranges::fill(counts, 0);
    if (!core) return;
    const client::ZalkClientCore::Profile profile = core->ReadProfile();
    std::ranges::copy(profile.totals, totals.begin());
    std::ranges::copy(profile.counts, counts.begin());
}

}  // namespace orvak
