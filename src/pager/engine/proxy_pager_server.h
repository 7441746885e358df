#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/keys/passwords.h"
#include "net/links/client_socket.h"
#include "net/links/server_socket.h"
#include "net/pager_proxy/proxy_messages.h"

namespace orvak::pager {

class ProxyPagerServer;

/// The pager's link for one program of this machine. Until the program's handshake arrives it takes nothing else; it
/// keeps the program's last location report and its own copy of the pager's login.
class ProxyPagerSClient : public ClientSocket {
public:
    ProxyPagerSClient(LinkIndex index, ProxyPagerServer& server);

    void HandleMsg(NetMsg& message) override;
    ClientSocket* CreateLink(LinkIndex index, ServerSocket& server) override;

    /// Takes the pager's login in the forms this link hands on: the canonical name and the password's traveling form,
    /// which is all that the login message to the program carries.
    void CopyLogin(std::string_view keyName, std::string_view password, PwordCryptLevel level);
    void SendLogin();
    void SendStatus();

    LinkIndex Index() const { return index; }
    const LocationReport& Report() const { return report; }
    /// The number that the program's world reports under; 0 for none.
    uint32_t ProgramId() const { return report.n3; }
    void ForgetProgram() { report.n3 = 0; }
    bool HandshakeDone() const { return handshakeDone; }
    const std::string& CanonicalKey() const { return canonicalKey; }

protected:
    void Connected() override;

private:
    /// Of this process, or of the user who runs the pager.
    bool IsProgramOfPagersUser() const;
    void Handshake();
    void Dispatch(const NetMsg& message);

    LinkIndex index;
    ProxyPagerServer& server;
    std::string canonicalKey;
    std::string password;
    PwordCryptLevel passwordLevel = PwordCryptLevel::kPlain;
    bool handshakeDone = false;
    LocationReport report;
    int64_t reportTime = 0;
};

/// The pager's loopback listener for the programs of this machine's user, with one `ProxyPagerSClient` for each. It
/// tells them the pager's login and status, and hands their requests to the operations below, which the pager engine
/// fills. Its port is published in the setting "proxy" of the set `pager`. Event loop's thread only.
class ProxyPagerServer : public ServerSocket {
public:
    ProxyPagerServer();
    ~ProxyPagerServer() override;

    /// Listens on a free loopback port, unless it listens already, and publishes it. False when it cannot listen.
    bool Open();
    /// Writes the port into the settings when it differs from the one published; a port of 0 withdraws it.
    void PublishPort();

    /// Keeps the password only in the form that travels (`TravelingPassword`) and tells every program.
    void SetLogin(std::string_view keyName, std::string_view password, PwordCryptLevel level);
    void ClearLogin();
    void SetStatus(uint8_t status, uint8_t open, uint16_t port);
    void BroadcastLiveUpdate(std::string_view text);
    void BroadcastHubState(uint8_t unreachable);

    // To one program. An index without a link sends nothing.
    void SendHubText(int32_t index, std::string_view text, uint8_t flag);
    void SendShowSysDialog(int32_t index);
    void SendUIAction(int32_t index, const orvak::UIAction& action);
    void SendFriendCheckAnswer(int32_t index, const FriendCheckAnswer& answer);
    void SendHubExchangeAnswer(ProxyMsg type, int32_t index, const HubExchangeAnswer& answer);

    ProxyPagerSClient* Program(int32_t index) const;
    const std::string& KeyName() const { return keyName; }
    const std::string& Password() const { return password; }
    PwordCryptLevel Level() const { return level; }
    const PagerStatus& Status() const { return status; }

    // What the programs ask, for the engine to fill.

    virtual void FriendCheck(ProxyPagerSClient& link, const FriendCheckRequest& request) = 0;
    virtual void ProgramUIAction(ProxyPagerSClient& link, const orvak::UIAction& action) = 0;
    virtual void HubInfoExchange(ProxyPagerSClient& link, const HubExchangeRequest& request) = 0;
    virtual void MedalAction(ProxyPagerSClient& link, const HubExchangeRequest& request) = 0;
    virtual void WorldClosed(ProxyPagerSClient& link) = 0;
    virtual void UserLeft(ProxyPagerSClient& link, std::string_view keyName) = 0;
    virtual void LocationReported(ProxyPagerSClient& link) = 0;
    /// Whether a login that is not there yet is held back from the programs.
    virtual bool HoldLogin() = 0;
    virtual void WorldOpen(ProxyPagerSClient& link, uint32_t id) = 0;
    virtual void HubState(ProxyPagerSClient& link, uint8_t unreachable) = 0;
    virtual void ProgramText(ProxyPagerSClient& link, const ProxyTextRequest& request) = 0;

private:
    template <typename Send>
    void ForEachProgram(Send send);
    void Broadcast(const NetMsg& message);
    void SendTo(int32_t index, const NetMsg& message);

    LinkPtr<ProxyPagerSClient> prototype;
    std::string keyName;
    std::string password;
    PwordCryptLevel level = PwordCryptLevel::kPlain;
    PagerStatus status;
};

}  // namespace orvak::pager
