// The hub's part in the world that the client hosts: the answers that its procs wait for, and the key it is known by.

#include "client/hosting/client_hosting.h"
#include "server/model/hosting/hosting_state.h"
#include "server/procs/reply_waits.h"

namespace orvak::client {

void ClientHosting::CompleteHubReply(uint32_t requestId, std::optional<std::string_view> text, int8_t status) {
    if (HostsWorld()) server::CompleteHubReplyWait(text, requestId, status);
}

void ClientHosting::CompleteHubDataReply(uint32_t requestId, std::optional<std::string_view> text, int8_t status) {
    if (HostsWorld()) server::CompleteHubDataReplyWait(status, text, requestId);
}

void ClientHosting::SetHostKeyName(std::string_view name) {
    server::hosting.hostKeyName = name;
}

}  // namespace orvak::client
