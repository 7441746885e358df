#pragma once

#include "net/http/http_request.h"

namespace orvak {

class WendaxClient;

/// Fetches the hub's list of addresses from the operator's web host, for a hub link that has run out of them. The link
/// clears `owner` when it goes first.
class HttpPortRequest : public HttpRequest {
public:
    explicit HttpPortRequest(WendaxClient* owner);

    WendaxClient* owner;

protected:
    void Completed() override;
};

}  // namespace orvak
