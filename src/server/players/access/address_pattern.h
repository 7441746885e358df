#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// IPv4 addresses as numbers, with the first octet in the high byte. `IpTextToNumber` is in access_rules.h.

namespace orvak::server {

std::string IpNumberToText(uint32_t address);

/// The addresses that share a prefix.
struct AddressRange {
    uint32_t address = 0;
    uint32_t mask = 0;

    bool Contains(uint32_t other) const { return (other & mask) == address; }
    friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

/// Reads "10.0.0.1", "10.0.*" or "10.0.0.16-31". A span widens to the longest prefix that its two ends share.
std::optional<AddressRange> ParseAddressRange(std::string_view text);

}  // namespace orvak::server
