/*
 * Turns dotted IPv4 text into numbers or prefix ranges, and numbers back into text. Both readers
 * take the text octet by octet from the left and shift each into place, the first into the high
 * byte. A malformed address gives 0, and a malformed range gives nothing.
 */
#include "server/players/access/address_pattern.h"

#include <bit>

#include "server/players/access/access_rules.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr uint32_t kLoopbackAddress = 0x7F000001;
constexpr uint32_t kOctetMask = 0xFF;
constexpr int kOctetShifts[] = {24, 16, 8, 0};

uint32_t ConsumeOctet(std::string_view& text) {
    return ParseU32(ConsumeWhile(text, IsAsciiDigit)).value & kOctetMask;
}

/// The range of all that agree with `address` in the leading ones of `mask`.
AddressRange Prefix(uint32_t address, uint32_t mask) {
    // The shift is done in 64 bits because a mask of 32 ones makes it a shift by 32, which is
    // undefined for a 32-bit value.
    const auto prefixMask = static_cast<uint32_t>(~(uint64_t{UINT32_MAX} >> std::countl_one(mask)));
    // Contains compares for equality, so no address bit may lie outside the mask.
    return {address & prefixMask, prefixMask};
}

}  // namespace

uint32_t IpTextToNumber(std::string_view text) {
    uint32_t address = 0;
    for (const int shift : kOctetShifts) {
        if (text.empty() || !IsAsciiDigit(text.front())) return 0;
        address |= ConsumeOctet(text) << shift;
        if (shift != 0 && !ConsumePrefix(text, ".")) return 0;
    }
    return address == kLoopbackAddress ? 0 : address;
}

std::string IpNumberToText(uint32_t address) {
    return StrFormat("%u.%u.%u.%u", address >> 24, address >> 16 & kOctetMask, address >> 8 & kOctetMask,
                     address & kOctetMask);
}

std::optional<AddressRange> ParseAddressRange(std::string_view text) {
    if (text.empty() || !IsAsciiDigit(text.front())) return std::nullopt;
    AddressRange range;
    for (const int shift : kOctetShifts) {
        if (text.starts_with('*')) return range;
        const uint32_t low = ConsumeOctet(text);
        range.address |= low << shift;
        if (ConsumePrefix(text, "-")) {
            // In the last octet, "16-31" differs in 0x0F, so the shared bits are 0xF0 and the mask
            // gets 28 leading ones. For "10-20" they are 0xE1, of which Prefix keeps the top
            // three.
            const uint32_t sharedBits = ~(low ^ ConsumeOctet(text)) & kOctetMask;
            return Prefix(range.address, range.mask | sharedBits << shift);
        }
        range.mask |= kOctetMask << shift;
        if (text.empty() && shift == 0) return range;
        if (!ConsumePrefix(text, ".")) break;
    }
    return std::nullopt;
}

}  // namespace orvak::server
