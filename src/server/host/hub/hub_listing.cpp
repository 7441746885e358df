#include "server/host/hub/hub_listing.h"

#include <ctime>

#include "api/orvak_lib.h"
#include "net/hub/messages/to_hub.h"
#include "server/host/hub/server_hub_link.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/hub_calls.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/access/friends_store.h"
#include "server/players/clients/client_table.h"
#include "utils/bytes/digests.h"
#include "utils/library_version.h"
#include "utils/settings/computer_id.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr TimeValue kDebounce{30, 0};
constexpr uint32_t kShortestInterval = 30;
constexpr uint32_t kLongInterval = 300;
constexpr uint8_t kLongIntervalFrom = 128;
constexpr int64_t kFullStatusEvery = 60;
constexpr uint32_t kChannelSince = 305;
constexpr std::string_view kDefaultChannel = "default";

/// The hub answers a status with a number (the generation it has, or the interval it wants), then perhaps a space and
/// the address under which it sees the world. A failed request counts as an answer of 255.
struct StatusAnswer {
    uint8_t number = HubListing::kGenerations;
    std::string_view address;
};

StatusAnswer ReadStatusAnswer(int8_t status, std::string_view text) {
    if (status <= 0) return {};
    const size_t space = std::min(text.find(' '), text.size());
    const ParsedNumber<int32_t> number = ParseInt32(text.substr(0, space));
    if (!number || number.value < 0 || number.value > HubListing::kGenerations) return {};
    return {static_cast<uint8_t>(number.value), text.substr(std::min(space + 1, text.size()))};
}

std::string_view ChannelText() {
    return WorldVersion() < kChannelSince ? kDefaultChannel : StringText(world.settings.channel);
}

std::string HubPasswordForm() {
    const std::string_view stored = StringText(world.settings.hubPassword);
    return stored.empty() ? md5(StringText(world.settings.key)) : std::string(stored);
}

uint32_t CountListedPlayers() {
    uint32_t count = 0;
    ForEachClient([&](const ServerClient& client) { count += !client.closing && client.mob.Get() != kNullValue; });
    return count;
}

}  // namespace

HubListing& Listing() {
    static HubListing listing;
    return listing;
}

int64_t HubListing::Now() const {
    return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

uint32_t HubListing::ReachablePort() const {
    return hosting.reachable && hosting.port != 0 ? hosting.port : publishedPort;
}

bool HubListing::IsListed() const {
    return !world.header.flags.Has(WorldFlag::kInvisible) && ReachablePort() != 0 && listingAllowed;
}

void HubListing::Reset() {
    debounceTimer.Abort();
    statusTimer.Abort();
    generation = acknowledgedGeneration = 0;
    acknowledged = listingAllowed = publishedListed = false;
    publishedPort = statusSeconds = 0;
    lastFullStatus = 0;
}

void HubListing::Update(bool now) {
    if (!now) {
        if (debounceTimer.IsRunning()) return;
        debounceTimer.Start(kDebounce, TimerMode::kOneShot, [this] { DebounceTimerTick(); });
        do {
            generation = static_cast<uint8_t>((generation + 1) % kGenerations);
        } while (generation == acknowledgedGeneration);
        return;
    }
    debounceTimer.Abort();
    if (!statusTimer.IsRunning()) RetimeStatusTimer(kShortestInterval, false);
    const uint32_t reachablePort = ReachablePort();
    const bool listed = IsListed();
    if (hosting.port == 0 && publishedPort == 0) return;

    lastFullStatus = Now();
    if (listed || listed != publishedListed) {
        ServerHub().QueueMessage(
            BuildFullStatus(),
            [this](int8_t status, std::string_view text) {
                const StatusAnswer answer = ReadStatusAnswer(status, text);
                FullStatusAnswer(answer.number, answer.address);
            },
            this, false, false);
    } else {
        SendShortStatus();
    }
    publishedPort = hosting.port == 0 ? 0 : reachablePort;
    publishedListed = listed;
}

void HubListing::SendShortStatus() {
    ServerHub().QueueMessage(
        EncodeHubMessage(to_hub::WorldListingShort{hosting.nonce, CountListedPlayers()}),
        [this](int8_t status, std::string_view text) {
            const StatusAnswer answer = ReadStatusAnswer(status, text);
            ShortStatusAnswer(answer.number, answer.address);
        },
        this, false, false);
}

NetMsg HubListing::BuildFullStatus() const {
    to_hub::WorldListing listing;
    listing.runId = hosting.nonce;
    listing.visibility = static_cast<uint8_t>(VisibilityOf(world.header.flags));
    listing.listed = ReachablePort() != 0 && listingAllowed;
    if (listing.visibility == 0 || !listing.listed) return EncodeHubMessage(listing);

    // The texts that the listing points to, kept until it is encoded.
    const std::string name(StringText(world.settings.name));
    const std::string password(HubPasswordForm());
    const std::string status(StringText(world.settings.status));
    const std::string hubPath(StringText(world.settings.hub));
    const std::string channel(ChannelText());
    const std::string digest = md5(GetComputerId());
    const std::string invited = Friends().InvitedKeysText();
    listing.port = hosting.port;
    listing.name = name;
    listing.password = password;
    listing.status = status;
    listing.hubNumber = world.settings.hubNumber;
    listing.worldSettingsVersion = static_cast<uint32_t>(world.settings.version);
    listing.hubPath = hubPath;
    listing.channel = channel;
    listing.version = kOrvakVersion;
    listing.build = kOrvakBuild;
    listing.systemType = static_cast<uint32_t>(OrvakLib::GetOrvakSystemType());
    listing.computerIdDigest = digest;
    listing.worldVersion = WorldVersion();
    listing.players = CountListedUsers(false);
    listing.generation = generation;
    listing.hostKey = hosting.hostKeyName;
    listing.invitedKeys = invited;
    listing.flags = hosting.flags.Bits();
    listing.guests = CountListedUsers(true);
    return EncodeHubMessage(listing);
}

void HubListing::RetimeStatusTimer(uint32_t seconds, bool force) {
    if (seconds == 0) force = true;
    statusSeconds = std::max(seconds, kShortestInterval);
    const TimeValue interval{static_cast<int32_t>(statusSeconds), 0};
    statusTimer.Start(interval, TimerMode::kAfterEachRun, [this] { StatusTimerTick(); });
    if (force) Update(true);
}

void HubListing::StatusTimerTick() {
    if (generation != acknowledgedGeneration && Now() - lastFullStatus >= kFullStatusEvery) return Update(true);
    SendShortStatus();
}

void HubListing::ShortStatusAnswer(uint8_t interval, std::string_view address) {
    acknowledged = interval < kGenerations;
    RetimeStatusTimer(interval >= kLongIntervalFrom ? kLongInterval : interval, false);
    if (!address.empty()) SetHubAddressText(address);
}

void HubListing::FullStatusAnswer(uint8_t answered, std::string_view address) {
    acknowledged = answered < kGenerations;
    if (acknowledged) {
        acknowledgedGeneration = answered;
        if (answered == generation) generation = acknowledgedGeneration = 0;
    }
    SetHubAddressText(address);
}

void HubListing::SetHubAddressText(std::string_view text) {
    if (text.empty() || text == hosting.internetAddress) return;
    hosting.internetAddress = text;
    HostUserEvent(text, UserEvent::kAddressKnown);
    PrintWebClientAddress(text, hosting.port);
}

uint32_t ReachableListingPort() {
    return Listing().ReachablePort();
}

void ScheduleHubListing() {
    Listing().Update(false);
}

void PublishHubListing() {
    Listing().Update(true);
}

}  // namespace orvak::server
