#include "net/hub/port_request.h"

#include <string>

#include "net/hub/hub_link.h"

namespace orvak {

HttpPortRequest::HttpPortRequest(WendaxClient* owner) : owner(owner) {
    connectTimeout = WendaxClient::kConnectTimeout;
    SetUrl(HubPortsUrl());
    KeepBodyInMemory();
}

void HttpPortRequest::Completed() {
    if (!owner) return;
    WendaxClient* link = owner;
    owner = nullptr;
    if (Error() == HttpError::kNone) return link->HubPortsFetched(hub_status::kOk, Body());
    std::string text = "Failed to retrieve hub ports";
    if (!ErrorText().empty()) text += " (" + ErrorText() + ")";
    link->HubPortsFetched(hub_status::kUnreachable, text + ".\n");
}

}  // namespace orvak
