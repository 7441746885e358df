#include "server/links/goodbye_notice.h"

#include <chrono>
#include <string>

#include "net/protocol/to_client.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;

/// Nobody may be waiting any more.
constexpr auto kConnectTimeout = 10s;

}  // namespace

void GoodbyeNotice::Send(const GoodbyeRequest& request) {
    LinkPtr<GoodbyeNotice> notice(new GoodbyeNotice(request.token));
    // The link owns itself from here: its end destroys it, and a failed attempt ends at once.
    GoodbyeNotice* const link = notice.release();
    link->SetConnectTimeout(kConnectTimeout);
    link->Connect(request.address, std::to_string(static_cast<uint16_t>(request.port)), "");
}

void GoodbyeNotice::Connected() {
    SendMsg(EncodeMessage(to_client::GoodbyeNotice{token}));
    Close();
}

}  // namespace orvak::server
