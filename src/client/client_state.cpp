// Clearing the client: what every new session starts from.

#include "api/zalk_client.h"
#include "client/zalk_client_core.h"

namespace orvak::client {

void ZalkClientCore::ClearClientState() {
    tick.ClearShutdown();
    if (GameLink* link = connection.Link()) link->CancelAllFiles();
    ClearWorldDisplay();
    world.ClearWorldState();
    world.ResetClientWorld();
    resources.Clear();
    worldSession = {};
    ClearSession();
    console.playingPromptText.clear();
    console.defaultPrefix.clear();
    console.lastAddress.clear();
    owner.ClientCleared_CIO();
    dispatcher.Reset();
    parsers.Reset();
}

}  // namespace orvak::client
