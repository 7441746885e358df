// What the hub is told of the worlds that the client plays in and hosts, and what it answers for the hosted one.

#include "api/zalk_client.h"
#include "client/hub/client_hub_link.h"
#include "client/zalk_client_core.h"

namespace orvak::client {
namespace {

constexpr std::string_view kNoName = "No Name";
/// The first of the status's numbers says that a world is reported, and not -1 for none.
constexpr int32_t kWorldReported = 0;
/// Hub data answers carry a text from status 0 on, medal answers from status 1 on.
constexpr int8_t kFirstStatusWithData = 0;
constexpr int8_t kFirstStatusWithMedal = 1;

}  // namespace

// The world that the client plays in.

void CWendaxClient::ReportWorld(WorldStatus world, bool renewed) {
    if (world.worldName.empty()) world.worldName = kNoName;
    SetWorldStatus(world, renewed);
}

void CWendaxClient::SetWorldId(uint32_t hubNumber) {
    if (hubNumber == 0) return SetWorldStatus(WorldStatus(), false);
    WorldStatus status = ReportedStatus();
    status.statusValue7 = kWorldReported;
    status.worldId = hubNumber;
    SetWorldStatus(status, false);
}

// The world that the client hosts.

bool CWendaxClient::ExchangeInfo(const HubExchange& request) {
    return HubInfoExchange(true, static_cast<uint32_t>(request.requestId), request.hubPath, request.password,
                           request.action, request.key, request.data);
}

bool CWendaxClient::Medal(const HubExchange& request) {
    return MedalAction(true, static_cast<uint32_t>(request.requestId), request.hubPath, request.password,
                       request.action, request.key, request.data);
}

void CWendaxClient::HubInfoExchangeReply(int32_t, uint32_t requestId, std::string_view text, int8_t status, uint8_t) {
    client.hosting.CompleteHubReply(requestId, status >= kFirstStatusWithData ? std::optional(text) : std::nullopt,
                                    status);
}

void CWendaxClient::MedalActionReply(int32_t, uint32_t requestId, std::string_view text, int8_t status) {
    client.hosting.CompleteHubDataReply(requestId, status >= kFirstStatusWithMedal ? std::optional(text) : std::nullopt,
                                        status);
}

bool CWendaxClient::SystemUpgradeReady(std::string_view folder, std::string_view hubPath) {
    return client.owner.HubQuery_CIO(folder, hubPath);
}

}  // namespace orvak::client
