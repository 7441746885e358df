#pragma once

#include "net/http/http_request.h"

namespace orvak {

class HubConnection;

/// Fetches the hub's list of addresses from the operator's web host, for a hub connection that has run out of them. The
/// connection clears `owner` when it goes first.
class HttpPortRequest : public HttpRequest {
public:
    explicit HttpPortRequest(HubConnection* owner);

    HubConnection* owner;

protected:
    void Completed() override;
};

}  // namespace orvak
