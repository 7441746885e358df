#pragma once

#include <string>
#include <string_view>

namespace orvak {

/// The traditional Unix password hash, which the hub's protocol calls for: the two characters of the salt and eleven
/// more. Only the low seven bits of the key's first eight characters count.
std::string DesCrypt(std::string_view key, std::string_view salt);

}  // namespace orvak
