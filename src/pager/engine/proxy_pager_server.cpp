#include "pager/engine/proxy_pager_server.h"

#include <ctime>
#include <string>

#include "net/links/socket_lib.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "platform/io/socket_owner.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/number_text.h"

namespace orvak::pager {
namespace {

constexpr ConfigSetEnum kPagerSet = ConfigSetEnum::kPager;

}  // namespace

ProxyPagerSClient::ProxyPagerSClient(LinkIndex index, ProxyPagerServer& server) : index(index), server(server) {
    tableIndex = index;
}

ClientSocket* ProxyPagerSClient::CreateLink(LinkIndex newIndex, ServerSocket&) {
    auto* link = new ProxyPagerSClient(newIndex, server);
    link->CopyLogin(server.KeyName(), server.Password(), server.Level());
    return link;
}

void ProxyPagerSClient::CopyLogin(std::string_view keyName, std::string_view keyPassword, PwordCryptLevel level) {
    canonicalKey = ToCkey(keyName);
    LeveledPassword form = TravelingPassword(keyPassword, level);
    password = std::move(form.text);
    passwordLevel = form.level;
}

bool ProxyPagerSClient::IsProgramOfPagersUser() const {
    return IsLoopback() || platform::IsLocalPeerOfOwnUser(Socket());
}

void ProxyPagerSClient::Connected() {
    // The pager's login is its user's: the programs of others on this machine would act in that user's name.
    if (!IsProgramOfPagersUser()) return CloseNow();
    SendMsg(EncodeEmpty(ProxyMsg::kHandshake));
}

void ProxyPagerSClient::HandleMsg(NetMsg& message) {
    if (message.type == ProxyMsg::kHandshake) return Handshake();
    if (!handshakeDone) return CloseNow();
    Dispatch(message);
}

void ProxyPagerSClient::Handshake() {
    handshakeDone = true;
    // A program must learn the pager's login whether or not there is one: an empty name sends it to a guest login.
    if (!server.KeyName().empty() || !server.HoldLogin()) SendLogin();
    if (server.IsOpen()) SendStatus();
}

void ProxyPagerSClient::SendLogin() {
    CopyLogin(server.KeyName(), server.Password(), server.Level());
    // Only the user's own programs connect, and even they learn the password only in the form that the hub takes.
    SendMsg(EncodePagerLogin({server.KeyName(), password, static_cast<uint8_t>(passwordLevel)}));
}

void ProxyPagerSClient::SendStatus() {
    SendMsg(EncodePagerStatus(server.Status()));
}

void ProxyPagerSClient::Dispatch(const NetMsg& message) {
    switch (message.type.As<ProxyMsg>()) {
        case ProxyMsg::kText: return server.ProgramText(*this, DecodeTextRequest(message));
        case ProxyMsg::kLocationReport:
            DecodeLocationReport(message, report);
            reportTime = std::time(nullptr);
            return server.LocationReported(*this);
        case ProxyMsg::kRefreshSettings: return RefreshConfig(std::nullopt, /*force=*/true);
        case ProxyMsg::kWorldClosed:
            report = LocationReport{};
            report.b1 = report.b2 = 0;
            report.n1 = 0;
            report.n3 = DecodeNumber(message);
            reportTime = std::time(nullptr);
            return server.WorldClosed(*this);
        case ProxyMsg::kWorldOpen: report.n3 = DecodeNumber(message); return server.WorldOpen(*this, report.n3);
        case ProxyMsg::kUserLeft: return server.UserLeft(*this, DecodeText(message));
        case ProxyMsg::kFriendCheck: {
            FriendCheckRequest request = DecodeFriendCheckRequest(message);
            request.text.clear();
            return server.FriendCheck(*this, request);
        }
        case ProxyMsg::kUIAction: return server.ProgramUIAction(*this, DecodeUIAction(message));
        case ProxyMsg::kHubInfoExchange: return server.HubInfoExchange(*this, DecodeHubExchangeRequest(message));
        case ProxyMsg::kMedalAction: return server.MedalAction(*this, DecodeHubExchangeRequest(message));
        case ProxyMsg::kHubState: return server.HubState(*this, DecodeByte(message));
        default: return;
    }
}

ProxyPagerServer::ProxyPagerServer() : prototype(MakeLink<ProxyPagerSClient>(kNoLinkIndex, *this)) {
    SetPrototype(prototype.get());
}

ProxyPagerServer::~ProxyPagerServer() {
    CloseAll();
}

bool ProxyPagerServer::Open() {
    if (IsOpen()) return true;
    // Bound to the loopback address: no other machine may reach the pager's login.
    if (ServerSocket::Open(0, kLocalHostAddress) == 0) return false;
    PublishPort();
    return true;
}

void ProxyPagerServer::PublishPort() {
    const uint16_t port = IsOpen() ? Port() : 0;
    const uint32_t published = ParseU32(GetConfig(proxy_setting::kPort, "0", kPagerSet)).value;
    if (published == port) return;
    if (port == 0) {
        Config::Instance().Delete(proxy_setting::kPort, kPagerSet, ConfigLevel::kUser);
    } else {
        SetUserConfig(proxy_setting::kPort, std::to_string(port), kPagerSet);
    }
    WriteConfig();
}

ProxyPagerSClient* ProxyPagerServer::Program(int32_t index) const {
    if (index < 0 || index >= LinkCount()) return nullptr;
    auto* link = static_cast<ProxyPagerSClient*>(GetLink(static_cast<LinkIndex>(index)));
    return link && link->IsOpen() ? link : nullptr;
}

template <typename Send>
void ProxyPagerServer::ForEachProgram(Send send) {
    for (LinkIndex index = 0; index < LinkCount(); ++index) {
        if (ProxyPagerSClient* link = Program(index)) send(*link);
    }
}

void ProxyPagerServer::Broadcast(const NetMsg& message) {
    ForEachProgram([&](ProxyPagerSClient& link) { link.SendMsg(message); });
}

void ProxyPagerServer::SendTo(int32_t index, const NetMsg& message) {
    if (ProxyPagerSClient* link = Program(index)) link->SendMsg(message);
}

void ProxyPagerServer::SetLogin(std::string_view newKey, std::string_view newPassword, PwordCryptLevel newLevel) {
    // The plain text is not kept here: the links hand on only the form that travels.
    LeveledPassword form = TravelingPassword(newPassword, newLevel);
    if (newKey == keyName && form.text == password && form.level == level) return;
    keyName = newKey;
    password = std::move(form.text);
    level = form.level;
    ForEachProgram([](ProxyPagerSClient& link) { link.SendLogin(); });
}

void ProxyPagerServer::ClearLogin() {
    keyName.clear();
    password.clear();
    level = PwordCryptLevel::kPlain;
    ForEachProgram([](ProxyPagerSClient& link) { link.CopyLogin("", "", PwordCryptLevel::kPlain); });
}

void ProxyPagerServer::SetStatus(uint8_t newStatus, uint8_t open, uint16_t port) {
    status = {newStatus, open, port};
    ForEachProgram([](ProxyPagerSClient& link) { link.SendStatus(); });
}

void ProxyPagerServer::BroadcastLiveUpdate(std::string_view text) {
    Broadcast(EncodeText(ProxyMsg::kLiveUpdate, text));
}

void ProxyPagerServer::BroadcastHubState(uint8_t unreachable) {
    Broadcast(EncodeByte(ProxyMsg::kHubState, unreachable));
}

void ProxyPagerServer::SendHubText(int32_t index, std::string_view text, uint8_t flag) {
    SendTo(index, EncodeHubText({std::string(text), flag}));
}

void ProxyPagerServer::SendShowSysDialog(int32_t index) {
    SendTo(index, EncodeEmpty(ProxyMsg::kShowSysDialog));
}

void ProxyPagerServer::SendUIAction(int32_t index, const orvak::UIAction& action) {
    SendTo(index, EncodeUIAction(action));
}

void ProxyPagerServer::SendFriendCheckAnswer(int32_t index, const FriendCheckAnswer& answer) {
    SendTo(index, EncodeFriendCheckAnswer(answer));
}

void ProxyPagerServer::SendHubExchangeAnswer(ProxyMsg type, int32_t index, const HubExchangeAnswer& answer) {
    SendTo(index, EncodeHubExchangeAnswer(type, answer));
}

}  // namespace orvak::pager
