/*
 * Keeps one factory for each protocol in a map shared by the process; registering again replaces
 * the earlier one, and a protocol without an entry yields null.
 */
#include "server/links/link_protocols.h"

#include <map>

#include "server/links/server_side_link.h"

namespace orvak::server {
namespace {

std::map<LinkProtocol, LinkFactory> factories;

}  // namespace

void RegisterLinkFactory(LinkProtocol protocol, LinkFactory factory) {
    factories[protocol] = factory;
}

LinkPtr<ServerSideLink> MakeLinkFor(LinkProtocol protocol, const std::string& address) {
    const auto factory = factories.find(protocol);
    return factory == factories.end() ? nullptr : factory->second(address);
}

}  // namespace orvak::server
