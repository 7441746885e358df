#pragma once

#include <cstdint>
#include <string_view>

#include "api/zalk_client.h"
#include "api/zalk_server.h"

namespace orvak {

/// A client that runs a world itself: one object that is both facades. Opening the address of a compiled world file
/// starts that world inside the process, with no port of its own unless the address names one, and plays it over a
/// link within the process, as its host, who may debug it.
///
/// The server part is built after the client part, so while the object lives the library's bug reports and debug
/// lines go to the server part (`PutsDebug_SIO`), not to `PutsDebug_CIO`. The front end implements both sets of
/// operations, except the few that the server part answers from the client part here.
class ZalkClientServer : public ZalkClient, public ZalkServer {
public:
    ZalkClientServer();
    explicit ZalkClientServer(TimeLib& timers);
    ~ZalkClientServer() override;
    ZalkClientServer(const ZalkClientServer&) = delete;
    ZalkClientServer& operator=(const ZalkClientServer&) = delete;

    void UIAction_SIO(uint32_t action, uint32_t argument, std::string_view text) override {
        UIAction_CIO(action, argument, text);
    }
    bool AllowGuestLogin_SIO() override { return AllowGuestLogin_CIO(); }
    /// A world that is to be listed asks for the pager and the location reporter, when they are off.
    void ClientSetHostingVisibility(WorldVisibilityEnum visibility) override;
    /// The hosted world's requests go through the client's own link to the hub; false when they could not be sent.
    bool ClientHubInfoExchange(const HubExchange& request) override;
    bool ClientMedalAction(const HubExchange& request) override;
};

}  // namespace orvak
