#pragma once

#include <cstdint>
#include <optional>

namespace orvak::platform {

/// 32 bits from the system's source of randomness, fit for secrets; nothing when it cannot give them.
std::optional<uint32_t> SecureRandom32();

}  // namespace orvak::platform
