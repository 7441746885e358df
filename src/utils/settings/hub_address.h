#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvak {

class Config;
class QueryParams;

/// The settings, all of the shared set, that say where the hub is.
namespace hub_setting {

inline constexpr std::string_view kLastAddress = "hub-address2";          ///< The last address that worked.
inline constexpr std::string_view kLastAddressTime = "hub-address-time";  ///< When, in seconds since 1970.
inline constexpr std::string_view kKnownAddresses = "hub-address-known";  ///< A parameter text of addresses.
inline constexpr std::string_view kAlternateHub = "alternate-hub";        ///< Changes the default port.
inline constexpr std::string_view kRetiredAddress = "hub-address";        ///< No longer read.

}  // namespace hub_setting

struct HubAddress {
    std::string host;
    std::string port;

    bool operator==(const HubAddress&) const = default;
};

/// Chooses the hub's address, and keeps to its choice until the shared settings change.
class HubAddressChoice {
public:
    explicit HubAddressChoice(Config& config) : config(config) {}

    /// The last address that worked, for an hour. Else, with `useKnown`, one of the known ones at random, or nothing
    /// when there are none; without it, the default host.
    std::optional<HubAddress> Resolve(bool useKnown);
    /// Strikes the current address off the known ones, for good, and resolves again.
    std::optional<HubAddress> Drop(bool useKnown);
    void Forget() { choice = {}; }

    /// As the settings spell it; empty when the choice came from none of them.
    const std::string& CurrentAddress() const { return choice.text; }
    /// Whether the default host was taken for want of anything else.
    bool IsFallback() const { return choice.address && choice.text.empty(); }
    /// Whether the host is "none", or no address is set at all, as is the case until somebody sets one.
    bool IsDisabled();

private:
    struct Choice {
        std::optional<HubAddress> address;
        std::string text;
        uint32_t changeCount = 0;
    };

    bool StillHolds(bool useKnown);
    Choice Choose(bool useKnown);
    void ExpireLastAddress();
    std::optional<HubAddress> Parse(std::string_view text);
    HubAddress DefaultAddress();
    QueryParams KnownAddresses();
    std::optional<std::string> Setting(std::string_view key);

    Config& config;
    Choice choice;
};

// In place of a channel of a hub entry: its main page, and its page for subscribing.
inline constexpr int32_t kHubEntryPage = -1;
inline constexpr int32_t kHubSubscriptionPage = -2;

/// The web page of a hub entry, on the site that the setting "hub-web-host" names.
std::string MakeHubPageUrl(int32_t hubId, int32_t channel);

/// The web address of the hub's operator, from the setting "hub-web-host", ending with a slash.
std::string HubWebAddress();

}  // namespace orvak
