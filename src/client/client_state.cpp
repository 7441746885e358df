// Clearing the client: what every new session starts from.

#include "api/zalk_client.h"
#include "client/commands/client_script.h"
#include "client/zalk_client_core.h"

namespace orvak::client {

void ZalkClientCore::ClearClientState() {
    tick.ClearShutdown();
    tick.ResetClock();
    world.ResetGlideClock();
    if (GameLink* link = connection.Link()) link->CancelAllFiles();
    ClearWorldDisplay();
    particles.Clear();
    world.ClearWorldState();
    world.ResetClientWorld();
    world.mapUpdating = false;
    world.mapReady = false;
    stats.InitSession();
    stats.FreeStats();
    resources.Clear();
    DestroyClientScript(*this);
    web.FreePreloadedCaches();
    lookups.Clear();
    pictures.Clear();
    worldSession = {};
    ClearSession();
    console.playingPromptText.clear();
    console.defaultPrefix.clear();
    console.lastAddress.clear();
    owner.ClientCleared_CIO();
    dispatcher.Reset();
    parsers.Reset();
}

std::optional<std::string> ZalkClientCore::DefaultVerbCategory() const {
    // An empty title is no title: verbs without a category of their own are then left out of the verb lists.
    if (worldSession.verbPanelTitle.empty()) return std::nullopt;
    return worldSession.verbPanelTitle;
}

}  // namespace orvak::client
