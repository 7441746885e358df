#include "pager/engine/pager_server_socket.h"

#include <string>

#include "api/zalk_pager.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "pager/engine/pager_engine.h"

namespace orvak::pager {
namespace {

constexpr std::string_view kNoName = "No Name";

/// A program's report of its world, with a name for a world that has none.
WorldStatus StatusOf(const LocationReport& report) {
    WorldStatus status = FromLocationReport(report);
    if (status.worldName.empty()) status.worldName = kNoName;
    return status;
}

bool HasVisibleText(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

void ZalkPagerServerSocket::FriendCheck(ProxyPagerSClient& link, const FriendCheckRequest& request) {
    if (!engine.Facade()) return;
    friendChecks[link.Index()].push_back(request.key);
    engine.HubQuery(link.Index(), request.key, request.value, "");
}

void ZalkPagerServerSocket::AnswerFriendCheck(int32_t linkIndex, std::string_view text, bool isFriend) {
    std::deque<std::string>& asked = friendChecks[linkIndex];
    std::string key(text);
    if (!asked.empty()) {
        key = std::move(asked.front());
        asked.pop_front();
    }
    SendFriendCheckAnswer(linkIndex, {key, isFriend});
}

void ZalkPagerServerSocket::ProgramUIAction(ProxyPagerSClient& link, const orvak::UIAction& action) {
    ZalkPager* facade = engine.Facade();
    if (!facade) return;
    const std::optional<std::string_view> text =
        action.text.empty() ? std::nullopt : std::optional<std::string_view>(action.text);
    facade->UIAction_PIO(link.Index(), action.action, action.value, text);
}

void ZalkPagerServerSocket::HubInfoExchange(ProxyPagerSClient& link, const HubExchangeRequest& request) {
    if (!engine.Facade()) return;
    engine.WendaxClient::HubInfoExchange(true, request.id, request.s1, request.s2, request.b, request.s3, request.s4,
                                         link.Index());
}

void ZalkPagerServerSocket::MedalAction(ProxyPagerSClient& link, const HubExchangeRequest& request) {
    if (!engine.Facade()) return;
    engine.WendaxClient::MedalAction(true, request.id, request.s1, request.s2, request.b, request.s3, request.s4,
                                     link.Index());
}

void ZalkPagerServerSocket::WorldClosed(ProxyPagerSClient& link) {
    engine.ForgetProgram(link.ProgramId());
    engine.CloseWorld(link.ProgramId());
    link.ForgetProgram();
    if (ZalkPager* facade = engine.Facade()) facade->ConnectionsChanged_PIO();
}

void ZalkPagerServerSocket::UserLeft(ProxyPagerSClient&, std::string_view keyName) {
    engine.ReportUserLeft(keyName);
}

void ZalkPagerServerSocket::LocationReported(ProxyPagerSClient& link) {
    engine.SetWorldStatus(StatusOf(link.Report()), false);
    if (ZalkPager* facade = engine.Facade()) facade->ConnectionsChanged_PIO();
}

bool ZalkPagerServerSocket::HoldLogin() {
    ZalkPager* facade = engine.Facade();
    return facade && facade->ReservedA_PIO();
}

void ZalkPagerServerSocket::WorldOpen(ProxyPagerSClient&, uint32_t id) {
    engine.TouchProgram(id);
}

void ZalkPagerServerSocket::HubState(ProxyPagerSClient&, uint8_t unreachable) {
    engine.SetHubUnreachable(unreachable != 0);
    engine.HubConnected(unreachable);
}

void ZalkPagerServerSocket::ProgramText(ProxyPagerSClient& link, const ProxyTextRequest& request) {
    ZalkPager* facade = engine.Facade();
    if (!facade) return;
    const std::string& text = request.first;
    const std::string& prefix = request.second;
    const std::string shown = !prefix.empty() && HasVisibleText(text) ? prefix + ": " + text : text;
    facade->ProgramPuts_PIO(shown, link.Index());
    if (request.flag != 0) facade->ShowPager_PIO(1);
}

}  // namespace orvak::pager
