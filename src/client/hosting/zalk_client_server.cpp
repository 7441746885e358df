/*
 * Joins the two halves of one facade: construction registers the object as the server that the
 * client core's hosting uses, destruction takes it out again, and the server's hub requests and
 * visibility wishes go back through the client core.
 */
#include "api/zalk_client_server.h"

#include "client/zalk_client_core.h"

namespace orvak {

ZalkClientServer::ZalkClientServer() : ZalkClientServer(TimeLib::Instance()) {}

ZalkClientServer::ZalkClientServer(TimeLib& timers) : ZalkClient(timers) {
    Core()->hosting.server = this;
}

ZalkClientServer::~ZalkClientServer() {
    // The server part goes first, and takes the hosted world with it.
    Core()->hosting.server = nullptr;
}

// False without a client core or hub link, as when sending fails.
bool ZalkClientServer::ClientHubInfoExchange(const HubExchange& request) {
    return Core() && Core()->hub && Core()->hub->ExchangeInfo(request);
}

bool ZalkClientServer::ClientMedalAction(const HubExchange& request) {
    return Core() && Core()->hub && Core()->hub->Medal(request);
}

void ZalkClientServer::ClientSetHostingVisibility(WorldVisibilityEnum visibility) {
    Core()->hosting.SetVisibility(visibility);
}

}  // namespace orvak
