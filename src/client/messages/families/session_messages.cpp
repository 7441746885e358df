// The world's messages about the session around the map: its tick, the session setup, the player's mob, what the
// world tells of itself, the skin, and the text and controls that it shows.

#include <algorithm>
#include <cmath>
#include <utility>

#include "api/zalk_client.h"
#include "client/commands/mouse_commands.h"
#include "client/front_end.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "net/protocol/to_client.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

namespace {

using namespace to_client;

/// Bit 28 of the mouse flags: clear selects the normal map.
constexpr uint32_t kNotNormalMapBit = 0x10000000;
/// Bit 20 of the mouse flags: clear draws the map in its normal mode.
constexpr uint32_t kNotNormalDrawingBit = 0x00100000;

uint32_t TicksPer100ms(uint32_t milliseconds) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(100.0 / milliseconds + 0.5));
}

void HandleTickLag(ZalkClientCore& client, const NetMsg& message) {
    std::optional<TickLag> lag = ReadMessage<TickLag>(client, message);
    if (!lag) return;
    WorldTiming& timing = client.worldSession.timing;
    // A lag of 0 would divide by zero below; a world never runs faster than a tick a millisecond.
    timing.serverLag = std::max<uint32_t>(lag->worldMilliseconds, 1);
    timing.clientLag = lag->clientMilliseconds != 0 ? lag->clientMilliseconds : timing.serverLag;
    timing.ratio = static_cast<float>(timing.clientLag) / static_cast<float>(timing.serverLag);
    timing.floodLimit = TicksPer100ms(timing.serverLag);
    timing.floodLimitFloat = static_cast<float>(timing.floodLimit);
    timing.clientTicksPer100ms = TicksPer100ms(timing.clientLag);
    timing.pacingMicroseconds = timing.serverLag * 1000;
    timing.tickMicroseconds =
        std::min({timing.clientLag * 1000, timing.serverLag * 1000, WorldTiming::kLongestTickMicroseconds});
    client.world.clientTicksPer100ms = timing.clientTicksPer100ms;
    client.world.serverTicksPer100ms = timing.floodLimit;
    client.commands.SetTiming(timing.pacingMicroseconds, static_cast<uint16_t>(timing.floodLimit));
    client.tick.SetTickLags(timing.serverLag, timing.clientLag);
}

void HandleClientAppearance(ZalkClientCore& client, const NetMsg& message) {
    std::optional<to_client::ClientAppearance> owner = ReadMessage<to_client::ClientAppearance>(client, message);
    if (!owner) return;
    client.world.verbOwner = owner->appearance;
    client.world.ReferenceAppearance(owner->appearance);
    client.UpdateMousePointers();
    client.world.displayChanged = true;
    client.dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kMap));
}

/// The host of the world that the client is connected to; empty when it is not known.
std::string_view ServerHost(const ZalkClientCore& client) {
    const std::optional<UrlParts>& address = client.connection.currentAddress;
    return address && address->host ? std::string_view(*address->host) : std::string_view();
}

/// The archive of resources that the world would have the client fetch before it plays. A world on this machine has
/// its files at hand, and is asked for them instead.
void PreloadWorldArchive(ZalkClientCore& client, std::string_view address) {
    const std::string_view host = ServerHost(client);
    if (host.empty() || host == "127.0.0.1") {
        client.worldSession.preload.preload = true;
        client.worldSession.preload.preloadAll = false;
        return;
    }
    if (client.owner.DelayForPreloadRsc()) client.worldSession.preloadAddress = address;
    client.web.Preload(address);
}

void HandleClientSettings(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ClientSettings> settings = ReadMessage<ClientSettings>(client, message);
    if (!settings) return;
    WorldSession& session = client.worldSession;
    ServerVersions& server = client.world.server;
    if (settings->serverVersion != 0) server.version = settings->serverVersion;
    server.build = settings->serverBuild;
    server.worldVersion = settings->worldVersion;
    client.session.worldVersion = settings->worldVersion;
    constexpr uint32_t kMovementModeBits = 4 | 8;
    client.session.movementMode = settings->secondFlags.Bits() & kMovementModeBits;
    client.session.mouseProcs =
        MouseProcsOf(settings->hasClick, settings->hasDblClick, settings->flags, settings->secondFlags);
    session.preload = {
        .preload = !settings->loadsOnDemand, .preloadAll = settings->preloadsAll, .limit = settings->preloadLimit};
    session.showVerbPanel = settings->showVerbPanel;
    session.verbPanelTitle = settings->verbCategory.empty() && !settings->hasNoVerbCategory
                                 ? std::string("Commands")
                                 : std::string(settings->verbCategory);
    client.stats.ServerSet_show_verb_panel(settings->showVerbPanel);
    session.serverEffects = settings->movement;
    client.effects.serverAllowed = settings->movement;
    client.RecomputeEffects();
    const uint32_t mouseFlags = settings->flags.Bits();
    session.mayDebug = settings->mayDebug;
    client.world.sightFromViewCentre = settings->flags.Has(WorldFlag::kEyePerspective);
    if (!settings->preloadAddress.empty()) PreloadWorldArchive(client, settings->preloadAddress);
    client.owner.SetWorldByte2_CIO(settings->mayDebug);
    client.owner.SetWorldByte1_CIO(settings->isAdmin);
    client.owner.SetNormalMap_CIO((mouseFlags & kNotNormalMapBit) == 0);
    client.owner.SetSessionExtra_CIO(settings->hasIcons);
    client.console.SetMacroMode(settings->macroMode);
    // A world with a Command proc takes the lines that name no verb.
    client.console.rawText = settings->flags.Has(WorldFlag::kUsesCommand);
    const uint8_t mapMode = (mouseFlags & kNotNormalDrawingBit) == 0 ? 1 : 0;
    if (std::exchange(client.session.mapMode, mapMode) != mapMode) client.world.viewChanged = true;
    client.dispatcher.SetRefreshBits(static_cast<uint8_t>(RefreshBit::kMap));
}

void HandlePlayerMob(ZalkClientCore& client, const NetMsg& message) {
    std::optional<PlayerMob> mob = ReadMessage<PlayerMob>(client, message);
    if (!mob) return;
    ClientWorld& world = client.world;
    world.playerMob = mob->value;
    world.lists.playerMobs.clear();
    world.lists.playerObjs.clear();
    world.pendingRequest = true;
    world.displayChanged = true;
    // The connection replays what waited for the mob, and a client that is logging in starts to play.
    client.connection.LoginCompleted(mob->value);
}

void HandleSkin(ZalkClientCore& client, const NetMsg& message) {
    // The skin waits until the player's mob is known and no archive is being preloaded.
    if (client.world.playerMob == kNoClientId || !client.worldSession.preloadAddress.empty()) {
        return client.dispatcher.HoldMessage(message);
    }
    if (message.Length() == 0) return client.owner.LoadSkin_CIO(std::nullopt, std::nullopt, 0);
    std::optional<Skin> skin = ReadMessage<Skin>(client, message);
    if (!skin) return;
    auto orNone = [](std::string_view text) { return text.empty() ? std::nullopt : std::optional(text); };
    client.connection.SetSkinFlags(skin->controlFreak);
    client.owner.LoadSkin_CIO(orNone(skin->text), orNone(skin->hub), skin->controlFreak);
}

/// System types from this one on are none that the hub knows.
constexpr uint32_t kSystemTypes = 10;

std::string WithoutTextCodes(std::string_view text) {
    std::string plain(text);
    StripTextCodes(plain);
    return plain;
}

/// Worlds compiled before this version send no skin of their own, and play in the default one.
constexpr uint32_t kWorldSkinsSince = 362;

void HandleWorldInfo(ZalkClientCore& client, const NetMsg& message) {
    if (client.world.server.worldVersion < kWorldSkinsSince) HandleSkin(client, NetMsg(MessageType::kSkin));
    std::optional<WorldInfo> info = ReadMessage<WorldInfo>(client, message);
    if (!info) return;
    WorldSession& session = client.worldSession;
    session.worldName = info->name;
    session.worldHub = info->hub;
    client.connection.worldValue = info->hubNumber;
    // A game of the hub that is installed here holds the files that the world would otherwise send.
    if (!ServerHost(client).empty() && !info->name.empty()) {
        client.web.Preload(StrCat("orvak://", info->name, "##install"));
    }
    client.connection.SetWorldInfo({
        .name = WithoutTextCodes(info->name),
        .mark = WithoutTextCodes(info->serverMark),
        .status = WithoutTextCodes(info->status),
        .hubNumber = info->hubNumber,
        .version = info->version,
        .runId = info->runId,
        .hidden = info->hidden,
        .hubPath = WithoutTextCodes(info->hub),
        .visibility = info->visibility,
        .channel = std::string(info->channel),
        .programVersion = info->programVersion,
        .programBuild = info->programBuild,
        .systemType = info->systemType < kSystemTypes ? info->systemType : 0,
        .computer = std::string(info->computer),
        .worldVersion = info->worldVersion,
    });
}

void HandleText(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Text> text = ReadMessage<Text>(client, message);
    if (text) client.owner.Output_CIO(text->value, {});
}

void HandleControlText(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ControlText> text = ReadMessage<ControlText>(client, message);
    if (text) client.owner.Output_CIO(text->first, text->second);
}

void HandleSkinInfo(ZalkClientCore& client, const NetMsg& message) {
    std::optional<SkinInfo> info = ReadMessage<SkinInfo>(client, message);
    if (info) client.owner.SkinInfo_CIO(info->crc, info->hub, info->controlFreak);
}

void HandleControlFreak(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ControlFreak> flags = ReadMessage<ControlFreak>(client, message);
    if (!flags) return;
    client.connection.SetSkinFlags(flags->value);
    client.owner.Notice_CIO(flags->value);
}

void HandleWindowClone(ZalkClientCore& client, const NetMsg& message) {
    std::optional<WindowClone> clone = ReadMessage<WindowClone>(client, message);
    if (clone) client.owner.CloneInterfaceElement_CIO(clone->first, clone->second);
}

void HandleWindowShow(ZalkClientCore& client, const NetMsg& message) {
    std::optional<WindowShow> show = ReadMessage<WindowShow>(client, message);
    if (show) client.owner.ShowInterfaceElement_CIO(show->window, show->show != 0);
}

void HandleClearControl(ZalkClientCore& client, const NetMsg& message) {
    std::optional<ClearControl> text = ReadMessage<ClearControl>(client, message);
    if (text) client.owner.ForwardText_CIO(text->value);
}

void HandleSessionText(ZalkClientCore& client, const NetMsg& message) {
    std::optional<SessionText> text = ReadMessage<SessionText>(client, message);
    if (text) client.owner.ForwardSessionText_CIO(text->value);
}

/// The title of the playing prompt, and the text that a command line starts with.
void HandleCommandTexts(ZalkClientCore& client, const NetMsg& message) {
    std::optional<CommandTexts> texts = ReadMessage<CommandTexts>(client, message);
    if (!texts) return;
    Console& console = client.console;
    console.playingPromptText = texts->first;
    if (console.defaultPrefix != texts->second) console.defaultPrefix = texts->second;
    console.RefreshPrompt(false);
}

/// The world's port has changed: the hub hears of it now rather than at the next report.
void HandlePortChanged(ZalkClientCore& client, const NetMsg& message) {
    if (ReadMessage<PortChanged>(client, message)) client.connection.StartKeepAlive(false);
}

/// The world asks to be joined again from the start, as when it has been rebooted.
void HandleReconnect(ZalkClientCore& client, const NetMsg&) {
    GameConnection& connection = client.connection;
    if (!connection.currentAddress) {
        InternalBugPrinter("Reconnect asked of a connection without an address\n");
        return;
    }
    const UrlParts address = connection.currentAddress->Clone();
    client.console.ClearInputPrompts(true);
    client.ClearClientState();
    client.owner.ReconnectStarted_CIO();
    FrontEndPuts("Reconnecting...\n");
    client.console.SetPromptState(PromptState::kConnecting);
    // The new link replaces the old one at once, without the goodbye that would return the console to its address.
    connection.ConnectWorldAddress(address.host.value_or(""), address.port);
}

/// The hub's worlds that a world may send its players on to.
constexpr std::string_view kHubWorldPrefix = "Orvak.world.";

constexpr uint32_t kHighestPort = 65535;

/// A port that a world can listen on: decimal digits alone, and no more than the highest port.
bool IsPortNumber(std::string_view port) {
    if (port.empty() || !std::ranges::all_of(port, IsAsciiDigit)) return false;
    const ParsedNumber<uint32_t> number = ParseU32(port);
    return number.length == port.size() && number.value >= 1 && number.value <= kHighestPort;
}

bool IsOfferedWorldLink(const UrlParts& address) {
    switch (address.kind) {
        case UrlKind::kOther: return IsWebAddress(address);
        case UrlKind::kTelnet:
        case UrlKind::kIrc:
        case UrlKind::kClientLink: return true;
        case UrlKind::kWorldLink: {
            // A world that runs at a host's port is one the world may send its players to; the hub's own worlds are
            // named by their path alone. A text of another scheme, such as "javascript:alert(1)", parses as a host
            // and a "port" that is none.
            const bool hubWorld = address.host && address.host->starts_with(kHubWorldPrefix);
            if (!hubWorld) return IsPortNumber(address.port.value_or(""));
            const std::string& path = *address.host;
            const bool bare = !address.port && (!address.rest || address.rest->empty());
            return bare || path.size() == kHubWorldPrefix.size();
        }
        default: return false;
    }
}

void HandleWorldLink(ZalkClientCore& client, const NetMsg& message) {
    std::optional<Link> link = ReadMessage<Link>(client, message);
    if (!link) return;
    UrlParts address;
    if (!address.Parse(link->value)) address.kind = UrlKind::kOther;
    if (IsOfferedWorldLink(address)) client.connection.OfferLink(link->value, address);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kTickLag, HandleTickLag},
    {MessageType::kClientAppearance, HandleClientAppearance},
    {MessageType::kClientSettings, HandleClientSettings},
    {MessageType::kPlayerMob, HandlePlayerMob, static_cast<uint8_t>(RefreshBit::kMob)},
    {MessageType::kWorldInfo, HandleWorldInfo},
    {MessageType::kText, HandleText},
    {MessageType::kControlText, HandleControlText},
    {MessageType::kSkin, HandleSkin},
    {MessageType::kSkinInfo, HandleSkinInfo},
    {MessageType::kControlFreak, HandleControlFreak},
    {MessageType::kWindowClone, HandleWindowClone},
    {MessageType::kWindowShow, HandleWindowShow},
    {MessageType::kClearControl, HandleClearControl},
    {MessageType::kSessionText, HandleSessionText},
    {MessageType::kCommandTexts, HandleCommandTexts},
    {MessageType::kPortChanged, HandlePortChanged},
    {MessageType::kReconnect, HandleReconnect},
    {MessageType::kLink, HandleWorldLink},
};

}  // namespace

extern const MessageFamily kSessionMessages = kRows;

}  // namespace orvak::client
