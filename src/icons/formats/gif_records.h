#pragma once

#include <cstdint>
#include <string_view>

namespace orvak {

/// A GIF counts in hundredths of a second.
inline constexpr int kGifDelayPerTick = 10;

/// The application extension whose next block is `kGifLoopBlock` and the number of repeats (u16), 0 being for ever.
inline constexpr std::string_view kGifLoopExtension = "NETSCAPE2.0";
inline constexpr uint8_t kGifLoopBlock = 1;
inline constexpr uint8_t kGifLoopBlockMask = 7;

}  // namespace orvak
