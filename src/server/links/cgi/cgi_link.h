#pragma once

#include <cstdint>

#include "server/model/world/object_records.h"
#include "server/players/clients/client_link.h"

// The link of the one visitor of a world run as a CGI program. It has no socket: what the world shows the visitor is
// written to the host's CGI output, after the header that the world's "/CGI" object prints. World thread only.

namespace orvak::server {

class CgiLink final : public ClientLink {
public:
    void Send(MessageView message) override;
    void Detach() override {}
    void Kill() override {}
    bool QueueFile(OutgoingFile file) override;
    NetworkProfileInfo Traffic() const override;

    /// Lets the world's `HttpHeader` print the header lines, once, and ends them.
    void SendHeader();

    ClientId index = kNoId;

private:
    void Write(std::string_view text);

    bool headerSent = false;
    uint32_t sentBytes = 0;
};

}  // namespace orvak::server
