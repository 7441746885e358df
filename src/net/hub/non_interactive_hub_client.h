#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/hub/hub_link.h"
#include "utils/scheduling/classy_callback.h"

namespace orvak {

/// A hub link that answers every question with its default and shows nothing: the server's own, for listings and
/// login checks.
class NonInteractiveHubClient : public WendaxClient {
public:
    void Query(std::string_view text, std::string_view title, std::span<const std::string> buttons,
               uint16_t defaultButton, uint8_t flags, ClassyCallback* callback) override;
    void Prompt(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                uint16_t defaultButton, ClassyCallback* callback) override;
    void Puts(std::string_view) override {}
    void KeyCreated(int8_t, std::string_view, std::string_view) override {}
    void HubMessage(std::string_view, std::string_view, std::string_view, int64_t) override {}
    void AskPassword(std::string_view, uint32_t) override {}
    void LoginReply(int8_t, std::string_view, std::string_view) override {}
    void WebIdReply(int8_t, std::string_view, std::optional<std::string_view>, uint8_t) override {}
    bool SystemUpgradeReady(std::string_view, std::string_view) override { return false; }
};

}  // namespace orvak
