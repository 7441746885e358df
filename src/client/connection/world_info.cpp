// The world the player is in, as the hub is told it: its description, its address for others, and the links that it
// offers.

#include <utility>

#include "api/zalk_client.h"
#include "api/zalk_server.h"
#include "client/zalk_client_core.h"
#include "net/hub/hub_settings.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

/// The port text of a world that the hub is not to be told of.
constexpr std::string_view kLocalPort = "local";
/// The channel that a terminal host's description names.
constexpr std::string_view kDefaultChannel = "default";

// The match is exact and case counts, so any other spelling of this machine is treated as another
// host and AddressTextOf gives its full address.
bool IsThisMachine(std::string_view host) {
    return host == "localhost" || host == "127.0.0.1";
}

/// What the address says of the world's place for other players.
std::string AddressTextOf(const UrlParts& address, const ZalkServer* hostingServer) {
    switch (address.kind) {
        case UrlKind::kWorldLink:
            // The empty text for a "local" port is what keeps the world from being announced:
            // ShouldOfferToSummon answers false when there is no address text. This test comes
            // before the host test, so it holds for every host.
            if (address.port == kLocalPort) return {};
            // A loopback name would lead other players to their own machine, so the port alone is
            // given. Port 7000 on localhost yields "7000", and localhost without a port yields an
            // empty text.
            if (IsThisMachine(address.host.value_or(""))) return address.port.value_or("");
            return address.ToString();
        case UrlKind::kWorldFile: {
            // A world opened from a file has no address that others could use, so the port of the
            // server hosting it stands in. Zero covers both no server and a server without a port,
            // and gives an empty text.
            const uint32_t port = hostingServer ? hostingServer->GetServerPort() : 0;
            return port >= 1 ? std::to_string(port) : std::string();
        }
        case UrlKind::kTelnet:
        case UrlKind::kIrc: return address.ToString();
        default: return {};
    }
}

/// An offered link that a client outside its local mode takes: a world with a port or a place inside this world,
/// a telnet host or an IRC server.
bool TakenOutsideLocalMode(const UrlParts& address) {
    switch (address.kind) {
        // A link with a host but no port is refused here. Without a host, the rest of the link
        // must have text, which makes it a place inside the current world.
        case UrlKind::kWorldLink: return HasText(address.port) || (!HasText(address.host) && HasText(address.rest));
        case UrlKind::kTelnet:
        case UrlKind::kIrc: return true;
        default: return false;
    }
}

}  // namespace

const std::string& GameConnection::SaveAddressText() {
    // Made on the first call and kept, even when empty, because the optional tells "not made yet"
    // from "made and empty". A later change of firstAddress does not show until ResetHubState
    // drops the text, which also ends the life of the returned reference.
    if (!savedAddressText) savedAddressText = firstAddress ? firstAddress->ToString() : std::string();
    return *savedAddressText;
}

const std::string& GameConnection::WorldAddressText() {
    // The text depends on currentAddress and on the hosting server's port at the first call, so
    // both should be settled before anything asks for it.
    if (!worldAddressText) {
        worldAddressText = currentAddress ? AddressTextOf(*currentAddress, client.hosting.server) : std::string();
    }
    return *worldAddressText;
}

// Without a hub path the id comes straight from the fields and WorldInfoChanged runs at once. With
// one, the id stays at kWorldIdLookingUp and WorldInfoChanged waits for HubIdArrived.
void GameConnection::SetWorldInfo(const WorldFields& fields) {
    world = fields;
    worldName = fields.name;
    worldHubPath = fields.hubPath;
    if (worldHubPath.empty()) {
        worldId = static_cast<int32_t>(fields.hubNumber);
        return WorldInfoChanged();
    }
    worldId = kWorldIdLookingUp;
    // Set before the request goes out, so that HubIdArrived recognises the answer however soon it
    // comes.
    idLookupPath = worldHubPath;
    client.owner.SetWorldInfo_CIO(worldName, worldValue);
    // The callback keeps its own copy of the path, since worldHubPath may name another world by
    // the time the answer arrives. It also holds this connection, which must outlive the request.
    client.hub->GetHubInfo(
        worldHubPath, std::nullopt, false,
        [this, path = worldHubPath](int8_t status, std::string_view text) { HubIdArrived(path, status, text); });
}

void GameConnection::HubIdArrived(std::string_view hubPath, int8_t status, std::string_view text) {
    // Looking up another path replaces idLookupPath and ResetHubState empties it, so an answer for
    // an earlier path is dropped. A status of zero or less leaves the lookup open for a later
    // positive one.
    if (hubPath != idLookupPath || status <= 0) return;
    // Once emptied, a repeated answer for the same path no longer matches.
    idLookupPath.clear();
    QueryParams answer;
    answer.ParseParamStr(text);
    worldId = static_cast<int32_t>(ParseU32(answer.FindParam("id").value_or("")).value);
    WorldInfoChanged();
}

void GameConnection::RefreshWorldInfo() {
    WorldFields fields;
    if (secondAddress && secondAddress->kind == UrlKind::kWorldLink && !HasText(secondAddress->port)) {
        const std::string host = secondAddress->host.value_or("");
        QueryParams record;
        const std::optional<std::string> cached = FindConfig(host, ConfigSetEnum::kHub);
        // The stored record is used only when it parses to something; otherwise the world is
        // described by its address below.
        if (cached && record.ParseParamStr(*cached) != 0) {
            fields.name = std::string(record.FindParam("title").value_or(host));
            fields.channel = kDefaultChannel;
            fields.hubPath = host;
            return SetWorldInfo(fields);
        }
    }
    // With no hub path set, SetWorldInfo starts no lookup here, and the address text, which may be
    // empty, serves as the name.
    fields.name = WorldAddressText();
    SetWorldInfo(fields);
}

WorldStatus GameConnection::WorldReport() {
    WorldStatus report;
    // This is the address for other players, while openedUrl below is the text of firstAddress.
    // Both calls may fill their cached texts, so making a report can change the connection.
    report.worldUrl = WorldAddressText();
    report.statusText2 = world.mark;
    report.worldName = world.name;
    report.statusText4 = world.channel;
    report.statusText5 = world.status;
    report.statusText6 = worldHubPath;
    report.statusValue7 = static_cast<int32_t>(world.hubNumber);
    report.statusValue8 = world.version;
    // The reported id is unsigned, so zero and negative ids are reported as 0, while 42 stays 42.
    report.worldId = worldId > 0 ? static_cast<uint32_t>(worldId) : 0;
    report.statusValue10 = world.visibility;
    report.openedUrl = SaveAddressText();
    report.statusValue13 = world.programVersion;
    report.statusValue14 = world.programBuild;
    report.statusValue15 = world.systemType;
    report.statusText16 = world.computer;
    report.statusValue17 = world.worldVersion;
    report.statusValue18 = world.runId;
    return report;
}

bool GameConnection::ShouldOfferToSummon() {
    if (WorldAddressText().empty()) return false;
    const bool listed = worldId > 0;
    // ReportLocationOff matters only for a world with a positive id. A world without one is
    // offered whenever it has an address text.
    return !listed || !ReportLocationOff();
}

void GameConnection::OfferLink(std::string_view text, const UrlParts& address) {
    if (!client.keys.InLocalMode() && !TakenOutsideLocalMode(address)) return;
    std::string offered(text);
    // An empty link text is replaced by the saved address once per connection state. The second
    // empty one goes to FollowLink empty, until ResetHubState renews the offers.
    if (offers.allowed && !offers.suppressed && offered.empty() && !offers.substituted) {
        offers.substituted = true;
        offered = SaveAddressText();
    }
    FollowLink(offered);
}

void GameConnection::ResetHubState() {
    CancelHubDownload();
    firstAddress.reset();
    secondAddress.reset();
    currentAddress.reset();
    lookupActive = false;
    cachedAnswer = false;
    following = false;
    aborted = false;
    remoteLookup = false;
    retryAddress = false;
    retryDownload = false;
    hopCount = 0;
    worldId = 0;
    worldHubPath.clear();
    // Emptying the path makes HubIdArrived ignore an answer still on its way for the previous
    // world.
    idLookupPath.clear();
    world = WorldFields();
    skinFlags = 0;
    offers = OfferState();
    // The cached texts were made from the addresses cleared above and have to go with them, or the
    // next world would be reported under the old address.
    savedAddressText.reset();
    worldAddressText.reset();
}

}  // namespace orvak::client
