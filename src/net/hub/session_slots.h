#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/scheduling/classy_callback.h"

namespace orvak {

/// One page of a batch that the hub delivers.
struct PageEntry {
    uint32_t localTime = 0;
    std::optional<std::string> sender;
    std::string header;
    std::string body;
    std::optional<std::string> location;
};

/// The session slots: how a hub link reaches its user, which is the client, the server, the pager or nobody. A slot
/// without a body here must be given one by every link; the others do nothing unless a link gives them more. The
/// link raises them on the event loop's thread.
class HubSessionSlots {
public:
    virtual ~HubSessionSlots() = default;

    /// Raised right after the link's `Logout` once an idle link has given up its session.
    virtual void SessionEnded() {}
    virtual void Query(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                       uint16_t defaultButton, uint8_t flags, ClassyCallback* callback) = 0;
    /// An "<html>" text is a notice line; any other is shown in a box titled for the hub.
    virtual void HubText(int32_t target, std::string_view text, uint8_t flag);
    virtual void Prompt(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                        uint16_t defaultButton, ClassyCallback* callback) = 0;
    virtual void Puts(std::string_view text) = 0;
    virtual void KeyCreated(int8_t status, std::string_view text, std::string_view keyBlock) = 0;
    virtual void HubMessage(std::string_view s1, std::string_view s2, std::string_view s3, int64_t number) = 0;
    virtual void AskPassword(std::string_view text, uint32_t level) = 0;
    virtual void LoginReply(int8_t status, std::string_view text, std::string_view keyBlock) = 0;
    virtual void WebIdReply(int8_t status, std::string_view name, std::optional<std::string_view> password,
                            uint8_t level) = 0;
    virtual void InstallStarted(uint32_t /*id*/, std::string_view /*title*/, int32_t /*length*/) {}
    virtual void DownloadProgress(uint32_t /*id*/, uint32_t /*a*/, uint32_t /*b*/, uint32_t /*c*/) {}
    virtual void DownloadFinished(uint32_t /*id*/, bool /*ok*/) {}
    virtual void InstallProgress(std::string_view /*hubPath*/, uint32_t /*id*/, uint32_t /*done*/, uint32_t /*total*/,
                                 int8_t /*state*/) {}
    virtual void HubInfoCacheUpdated() {}
    virtual void PasswordAccepted() {}
    virtual bool SystemUpgradeReady(std::string_view folder, std::string_view hubPath) = 0;
    virtual void LoginStateChanged(uint8_t /*changed*/) {}
    virtual void ListsChanged() {}
    virtual void PagerPolicy(std::string_view /*text*/) {}
    virtual void PagerAlert(std::string_view /*text*/, int32_t /*count*/) {}
    virtual void PagerStatus(uint32_t /*open*/, std::string_view /*text*/) {}
    virtual void LiveUpdate(std::string_view /*text*/) {}
    virtual void HubQueryReply(int32_t /*target*/, std::string_view /*text*/, bool /*ok*/) {}
    virtual void ConnectionTestResult(bool /*ok*/, uint32_t /*value*/, uint32_t /*kind*/) {}
    virtual void HubInfoExchangeReply(int32_t /*target*/, uint32_t /*value*/, std::string_view /*text*/,
                                      int8_t /*status*/, uint8_t /*b*/) {}
    virtual void MedalActionReply(int32_t /*target*/, uint32_t /*value*/, std::string_view /*text*/,
                                  int8_t /*status*/) {}
    virtual void PagerSessionReply(std::string_view /*text*/) {}
    virtual void HubConnected(uint8_t /*unreachable*/) {}
    virtual void PagerChatReceived(uint8_t /*kind*/, std::string_view /*name*/, uint32_t /*hubTime*/,
                                   uint32_t /*value*/, std::span<const PageEntry> /*entries*/) {}
    virtual void HubNewsReceived() {}
    virtual uint8_t UseGuestIdentity() { return 0; }
    virtual void UseProxyKey(std::string_view /*keyName*/, std::string_view /*password*/, uint8_t /*level*/) {}
};

}  // namespace orvak
