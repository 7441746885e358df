/*
 * Downloads the hub's port list into memory and hands the connection either the body or an
 * unreachable status with a readable error.
 */
#include "net/hub/port_request.h"

#include <string>

#include "net/hub/hub_connection.h"
#include "net/hub/hub_settings.h"
#include "net/hub/messages/hub_messages.h"

namespace orvak {

HttpPortRequest::HttpPortRequest(HubConnection* owner) : owner(owner) {
    connectTimeout = HubConnection::kConnectTimeout;
    SetUrl(HubPortsUrl());
    KeepBodyInMemory();
}

void HttpPortRequest::Completed() {
    if (!owner) return;
    HubConnection* connection = owner;
    // Cleared before the call, so a second completion finds no owner and reports nothing.
    owner = nullptr;
    if (Error() == HttpError::kNone) return connection->HubPortsFetched(hub_status::kOk, Body());
    std::string text = "Failed to retrieve hub ports";
    if (!ErrorText().empty()) text += " (" + ErrorText() + ")";
    connection->HubPortsFetched(hub_status::kUnreachable, text + ".\n");
}

}  // namespace orvak
