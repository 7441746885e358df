#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvak {

/// What the program's link to the local pager asks of the server that runs in the process. The server registers
/// itself while its facade lives; without it status texts are dropped, guests are not allowed, and the pager's
/// answers for a world find nobody to take them. Event loop's thread only.
class PagerProxyHost {
public:
    virtual ~PagerProxyHost() = default;

    /// A line about the link to the pager, for the host's status display.
    virtual void PagerStatusText(std::string_view text) = 0;
    virtual bool AllowGuestLogin() = 0;
    virtual void ShowSysDialog() = 0;
    /// The answer to a friend check of a running world.
    virtual void CompleteFriendCheck(std::string_view key, bool isFriend) = 0;
    virtual void UIAction(uint32_t action, uint32_t value, std::optional<std::string_view> text) = 0;
    /// Resumes the proc that waits for the hub data exchange `id`; no text when the status is negative.
    virtual void CompleteHubReplyWait(uint32_t id, int8_t status, std::optional<std::string_view> text) = 0;
    /// The same for a medal or score request.
    virtual void CompleteHubDataReplyWait(uint32_t id, int8_t status, std::optional<std::string_view> text) = 0;
};

/// Null for none. The host must outlive its registration.
void SetPagerProxyHost(PagerProxyHost* host);
PagerProxyHost* GetPagerProxyHost();

}  // namespace orvak
