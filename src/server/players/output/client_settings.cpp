/*
 * Tells a client how the world and its own settings want it to behave: flags and limits, tick
 * length, icon size, pointer, skin and scripts. The sending functions gather the current values
 * from the world and the client and pass them to `SendToClient`, and some return without sending
 * when the client is at the wrong stage or too old, or a resource is missing. The skin's checksum
 * and its text go in separate messages, which share `GetControlFreak` so that both name the same
 * value.
 */
#include "server/players/output/client_settings.h"

#include "net/protocol/handshake.h"
#include "net/protocol/to_client.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/appearance_definitions.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_lookup.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/library_version.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr uint32_t kSkinInfoSince = 499;
// With the tile bit taken out this is 0xBF, which goes to clients of a world that has icons; a
// world with `kNoIcons` sends 0xFF.
constexpr uint8_t kAllEffects = 0xFF;
/// Among the effects that the server allows: everything moves by whole tiles.
constexpr uint8_t kTileMovementEffect = 0x40;

std::string_view TextOf(const OwnedValue& value) {
    return StringText(IdIfType(value.Get(), ValueTag::kString));
}

bool ClientHasProc(const ServerClient& client, StringId name) {
    return FindProcByName(CallFlag::kProcs, name, 0, client.AsValue()) != kNoId;
}

// Works on a copy, so the world's own flags stay as they are. The four flags set here follow the
// client even when the world's header says otherwise, and three of them are inverted: `showMap`
// false sets `kNoMap`.
WorldFlags FlagsAsClientHasThem(const ServerClient& client) {
    WorldFlags flags = world.header.flags;
    flags.Set(WorldFlag::kNoMap, !client.showMap);
    flags.Set(WorldFlag::kNoVerbPanel, !client.showVerbPanel);
    flags.Set(WorldFlag::kNoPopupMenus, !client.showPopupMenus);
    flags.Set(WorldFlag::kEyePerspective, (client.view.perspective & kEyePerspective) != 0);
    return flags;
}

}  // namespace

std::optional<std::string> ReadResourceText(ResourceId id) {
    const std::optional<std::vector<uint8_t>> bytes = world.resources->ReadContents(id);
    return bytes ? std::optional(std::string(AsText(*bytes))) : std::nullopt;
}

// The files come in the order of the settings, and `settings.script` last. A file that cannot be
// read is reported and left out, and a newline ends each script so that two do not run together on
// one line.
std::string WorldClientScripts() {
    std::string scripts;
    for (const ResourceId file : world.settings.scriptFiles) {
        if (const std::optional<std::string> script = ReadResourceText(file)) {
            scripts += *script + '\n';
        } else {
            InternalBugPrinter("Failed to load client script\n");
        }
    }
    if (world.settings.script != kNoId) scripts += StrCat(StringText(world.settings.script), "\n");
    return scripts;
}

void SendClientSettings(ServerClient& client) {
    if (client.inLogin || !client.IsInWorld()) return;
    const WorldFlags flags = FlagsAsClientHasThem(client);
    const bool isAdmin = ClientIsAdmin(client);
    const bool movesByTiles = flags.Has(WorldFlag::kNoIcons);
    SendToClient(client,
                 to_client::ClientSettings{
                     .hasClick = flags.Has(WorldFlag::kUsesClick) || ClientHasProc(client, FixedName::kClick),
                     .hasDblClick = flags.Has(WorldFlag::kUsesDblClick) || ClientHasProc(client, FixedName::kDblClick),
                     .showBanner = client.showBanner,
                     .hasIcons = !flags.Has(WorldFlag::kNoIcons),
                     .macroMode = client.macroMode,
                     .showVerbPanel = client.showVerbPanel,
                     .loadsOnDemand = flags.Has(WorldFlag::kNoPreloadRsc),
                     .preloadsAll = flags.Has(WorldFlag::kPreloadAllRsc),
                     .preloadLimit = world.resources->MainCount(),
                     .flags = flags,
                     .secondFlags = world.header.secondFlags,
                     .serverVersion = kProtocolVersion,
                     .oldestClientVersion = kOldestClientVersion,
                     .isAdmin = isAdmin,
                     .mayDebug = isAdmin && flags.Has(WorldFlag::kDebug),
                     .preloadAddress = TextOf(client.preloadRsc),
                     .verbCategory = TextOf(client.defaultVerbCategory),
                     .hasNoVerbCategory = client.defaultVerbCategory->IsNull(),
                     .movement = static_cast<uint8_t>(movesByTiles ? kAllEffects : kAllEffects ^ kTileMovementEffect),
                     .serverBuild = kOrvakBuild,
                     .worldVersion = WorldVersion(),
                 });
}

void SendTickLag(ServerClient& client) {
    if (!client.IsLoggedIn()) return;
    const uint32_t ofWorld = world.settings.tickMilliseconds;
    // A client value of 0 stands for none of its own: with 100 for the world, 0 sends 100 and 100,
    // and 50 sends 100 and 50.
    SendToClient(client, to_client::TickLag{ofWorld, client.tickMilliseconds != 0 ? client.tickMilliseconds : ofWorld});
}

void SendIconSize(ServerClient& client) {
    const WorldSettings& settings = world.settings;
    SendToClient(client, to_client::IconSize{settings.iconWidth, settings.iconHeight, settings.mapFormat.bits});
}

void SendClientPointer(ServerClient& client) {
    if (!client.IsNative()) return;
    const ClientTicket ticket(client);
    if (client.appearance != kNoId) SendAppearance(client.index, client.appearance);
    // Sending the definition may end the client, so it is found again before its appearance and
    // offsets are read.
    ServerClient* found = ticket.Find();
    if (!found) return;
    const PixelOffsets& offsets = found->pixelOffsets;
    SendToClient(*found, to_client::ClientAppearance{found->appearance, offsets.x, offsets.y, offsets.w, offsets.z});
}

// Reading the value also settles it. A client without one takes the world's and keeps it, so a
// later change of the world's setting does not reach this client through here.
uint16_t GetControlFreak(ServerClient& client) {
    return client.controlFreak.emplace(client.controlFreak.value_or(world.settings.controlFreak));
}

void SendSkinInfo(ServerClient& client) {
    if (client.clientVersion < kSkinInfoSince) return;
    to_client::SkinInfo info{.hub = StringText(world.settings.hub), .controlFreak = GetControlFreak(client)};
    if (world.settings.interfaceFile != kNoId) {
        const CacheEntry* skin = world.resources->GetEntry(world.settings.interfaceFile);
        if (!skin) return InternalBugPrinter("Failed to load client skin\n");
        info.crc = skin->crc;
    }
    SendToClient(client, info);
}

void SendSkinFile(ServerClient& client) {
    const ResourceId file = world.settings.interfaceFile;
    // A world without an interface file counts as read and still sends the message, unlike a file
    // whose contents cannot be had.
    const std::optional<std::string> skin = file == kNoId ? "" : ReadResourceText(file);
    if (!skin) return InternalBugPrinter("Failed to load client skin\n");
    SendToClient(client, to_client::Skin{*skin, StringText(world.settings.hub), GetControlFreak(client)});
}

void SendClientScripts(ServerClient& client) {
    SendToClient(client, to_client::ClientScripts{WorldClientScripts()});
}

}  // namespace orvak::server
