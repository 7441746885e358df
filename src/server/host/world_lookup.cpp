/*
 * Forwards world lookups and message counts to the server's hub link.
 */
#include "server/host/hub/server_hub_link.h"
#include "server/model/hosting/world_links.h"

namespace orvak::server {

void LookUpWorldOnHub(std::string_view hubPath, bool again, std::function<void(int8_t, std::string_view)> answer) {
    ServerHub().GetHubInfo(hubPath, std::nullopt, again, std::move(answer));
}

// Without a link the count is 0, the same as for a silent one.
uint32_t MessagesFromHub() {
    const ServerHubLink* link = FindServerHub();
    return link ? link->MessagesHeard() : 0;
}

}  // namespace orvak::server
