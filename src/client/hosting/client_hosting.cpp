// The world that a client runs itself: starting it from its file, the link to it within the process, and what its
// listing needs of the player's settings.

#include "client/hosting/client_hosting.h"

#include <vector>

#include "api/zalk_client.h"
#include "api/zalk_server.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/hub/hub_settings.h"
#include "platform/files/file_system.h"
#include "server/links/world_port.h"
#include "server/model/world/world.h"
#include "utils/scheduling/thread_manager.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

constexpr std::string_view kAutomaticPort = "AUTO";
/// The port of a hosted world that is opened to others: on every address of the machine.
constexpr std::string_view kAnyPort = "ANY";
/// The delay that the front end is asked to show while a world loads.
constexpr uint8_t kWorldLoadDelay = 1;
constexpr std::string_view kYes = "Yes";

bool SettingIsOff(std::string_view name) {
    return FindConfig(name, ConfigSetEnum::kPager).value_or("on") == "off";
}

constexpr std::string_view kLoopbackAddress = "127.0.0.1";
/// Tells a world that the client starts to call it back. Any user of the machine can read it, so what the world's
/// report shows in its place is drawn from a secret of that start.
constexpr std::string_view kSlaveNumber = "1";

}  // namespace

bool ClientHosting::StartupServer(std::string_view path, uint16_t port, SlaveReportCallback reported) {
    const std::optional<ChildWorldSecret> secret = ChildWorldSecret::Draw();
    if (!server || !secret) return false;
    auto owned = std::make_unique<SlaveListener>(*secret, std::move(reported));
    SlaveListener& listener = *owned;
    listener.prototype.SetFinished([this, &listener] { EndSlaveWait(listener); });
    const uint16_t listeningPort = listener.listener.Open(0, kLoopbackAddress);
    if (listeningPort == 0) return false;
    // The world learns where to call from its command line, and the secret to show when it does from its environment,
    // which only this user can read.
    const std::string arguments[] = {"-master", std::to_string(listeningPort), "-slave", std::string(kSlaveNumber)};
    const std::string environment[] = {secret->EnvironmentEntry()};
    if (!server->StartServerProcess_SIO(path, std::to_string(port), arguments, environment)) return false;
    slaveListeners.push_back(std::move(owned));
    return true;
}

void ClientHosting::EndSlaveWait(SlaveListener& listener) {
    listener.finished = true;
    listener.listener.CloseListener();
    // The link that ends the wait is inside its own call, and its answer may still be on the way out.
    listenerSweep.QuickCallback(
        [this] { std::erase_if(slaveListeners, [](const auto& waiting) { return waiting->finished; }); });
}

void ClientHosting::StartWorld(std::string_view path, std::optional<std::string_view> port) {
    pending = WorldStart{.path = std::string(path),
                         .port = port && !port->empty() ? std::string(*port) : std::string(kAutomaticPort)};
    client.console.SetPromptState(PromptState::kAddress);
    // The console may still be inside the line that named the world; the start waits for the event loop.
    deferred.QuickCallback([this] {
        if (pending) StartClientWorld(*pending);
    });
}

bool ClientHosting::HostsWorld() const {
    return server && !server->GetWorldPath().empty();
}

uint32_t ClientHosting::HostedWorldVersion() const {
    return HostsWorld() ? server::WorldVersion() : 0;
}

void ClientHosting::EndWorld() {
    if (HostsWorld() && !server->GetShutdownServer()) server->ShutdownWorld();
}

void ClientHosting::StartClientWorld(WorldStart& start) {
    if (!server) return;
    if (!platform::Stat(start.path)) {
        ClientPrintf("File not found: %s\n", start.path.c_str());
        server->SetShutdownServer(true);
    } else {
        if (!start.started) {
            start.started = true;
            server->StartupAfterDelay_SIO([this] {
                if (pending) StartClientWorld(*pending);
            });
            if (client.owner.BeginDelay_CIO(kWorldLoadDelay, start.path)) return;
            server->StartupAfterDelay_SIO({});
        }
        server->InitServer(
            {.worldFile = start.path, .port = start.port, .options = {"-once", "-quiet", "-nologdates"}});
    }
    pending.reset();
    ConnectToClientWorld();
}

void ClientHosting::ConnectToClientWorld() {
    if (!server || server->GetShutdownServer() || server->GetWorldPath().empty()) {
        // A world that failed to load is let go at once: nothing of it runs, and a shutdown of the client that waited
        // for it to end would wait in vain, taking what the player types meanwhile for addresses.
        if (server && !server->GetWorldPath().empty()) server->CloseServer();
        return client.connection.EndAttempt();
    }
    client.connection.ConnectWithin(server->GetWorldPath(),
                                    [](ClientSocket& link) { server::ConnectLoopbackClient(link); });
}

void ClientHosting::HostOwnWorld(std::vector<std::string> texts) {
    // The world's calls are carried to its thread; a client without one answers at once.
    if (!WorldTasks().IsOwnedElsewhere()) return OpenHostedPort(texts);
    WorldTasks().Call([this](const std::vector<std::string>& carried) { OpenHostedPort(carried); }, std::move(texts));
}

void ClientHosting::OpenHostedPort(const std::vector<std::string>& texts) {
    if (!HostsWorld() || server->GetShutdownServer()) {
        ClientPrintf("You must run a world first.\n");
        return;
    }
    WorldVisibilityEnum listing = WorldVisibilityEnum::kPublic;
    if (!texts.empty() && StrICmpSafe(texts[0], "private") == 0) listing = WorldVisibilityEnum::kPrivate;
    if (!texts.empty() && StrICmpSafe(texts[0], "invisible") == 0) listing = WorldVisibilityEnum::kInvisible;
    const std::string channel = texts.size() > 1 ? texts[1] : std::string(server->GetWorldChannel());
    server->OpenServerPort(kAnyPort, listing, channel);
}

void ClientHosting::SetVisibility(WorldVisibilityEnum newVisibility) {
    visibility = newVisibility;
    if (visibility == WorldVisibilityEnum::kInvisible) return;
    if (SettingIsOff(pager_setting::kPager)) {
        return AskToActivate("Activate Pager?",
                             "You must have your pager turned on in order to publicize live games.  Would you like to "
                             "turn it on now?");
    }
    if (SettingIsOff(pager_setting::kReportLocation)) {
        AskToActivate("Activate Locator?",
                      "You must have your location reporter turned on in order to publicize live games.  Would you "
                      "like to turn it on now?");
    }
}

void ClientHosting::AskToActivate(std::string_view title, std::string_view message) {
    client.console.AskUser(title, message, {std::string(kYes), "No"}, kYes, kAlertFlags, [](std::string_view answer) {
        if (StrICmpSafe(answer, kYes) != 0) return;
        if (SettingIsOff(pager_setting::kPager)) SetUserConfig(pager_setting::kPager, "private", ConfigSetEnum::kPager);
        if (SettingIsOff(pager_setting::kReportLocation)) {
            SetUserConfig(pager_setting::kReportLocation, "on", ConfigSetEnum::kPager);
        }
        static_cast<void>(WriteConfig());
    });
}

}  // namespace orvak::client
