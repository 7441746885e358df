#pragma once

#include <deque>
#include <map>
#include <string>

#include "pager/engine/proxy_pager_server.h"

namespace orvak::pager {

class ZalkPagerEngine;

/// The engine's listener for local programs: their requests go to the engine's hub link, their reports to the
/// engine's table of programs, and what a person must see to the facade.
class ZalkPagerServerSocket : public ProxyPagerServer {
public:
    explicit ZalkPagerServerSocket(ZalkPagerEngine& engine) : engine(engine) {}

    void FriendCheck(ProxyPagerSClient& link, const FriendCheckRequest& request) override;
    void ProgramUIAction(ProxyPagerSClient& link, const orvak::UIAction& action) override;
    void HubInfoExchange(ProxyPagerSClient& link, const HubExchangeRequest& request) override;
    void MedalAction(ProxyPagerSClient& link, const HubExchangeRequest& request) override;
    void WorldClosed(ProxyPagerSClient& link) override;
    void UserLeft(ProxyPagerSClient& link, std::string_view keyName) override;
    void LocationReported(ProxyPagerSClient& link) override;
    bool HoldLogin() override;
    void WorldOpen(ProxyPagerSClient& link, uint32_t id) override;
    void HubState(ProxyPagerSClient& link, uint8_t unreachable) override;
    void ProgramText(ProxyPagerSClient& link, const ProxyTextRequest& request) override;

    /// The hub's answer to the oldest friend check of that program, which names the key that was asked about.
    void AnswerFriendCheck(int32_t linkIndex, std::string_view text, bool isFriend);

private:
    ZalkPagerEngine& engine;
    std::map<int32_t, std::deque<std::string>> friendChecks;
};

}  // namespace orvak::pager
