#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "world_format/values/value.h"

// Numbers and times as texts, and back. A radix outside 2 to 36 is a runtime error.

namespace orvak::server {

/// Seconds from 1970 to 2000, from which scripts count their times.
inline constexpr int64_t kScriptEpoch = 946684800;

/// Reads as much of the text as is a number.
std::optional<float> TextToNum(std::string_view text, int radix);

std::string NumToText(float number, int significantDigits);

/// The whole part, padded with zeros to the width.
std::string NumToText(float number, int width, int radix);

/// `time2text`: a time in tenths of a second, a format and a zone. One within the first week is a time of today.
std::string TimeToText(std::span<const Value> args);

}  // namespace orvak::server
