#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/model/values/owned_value.h"
#include "utils/containers/flags.h"

// Script values as JSON. A number that JSON cannot spell travels as {"__number__":"Infinity"}.

namespace orvak::server {

/// The deepest level of a value, the whole being at 0: the writer puts null for what lies deeper, and the reader
/// refuses it, so that what one takes the other gives back whole.
inline constexpr int kMaxJsonDepth = 20;

inline constexpr std::string_view kJsonNumberKey = "__number__";

enum class JsonWriteFlag : uint16_t { kPrettyPrint = 0x1 };

/// A list inside itself is written as null, and an object as its text.
OwnedValue JsonEncode(Value value, Flags<JsonWriteFlag> flags);

enum class JsonReadFlag : uint16_t {
    kStrict = 0x1,  ///< No single quotes, bare keys, NaN or Infinity.
    kAllowComments = 0x2,
};

/// A faulty text is a runtime error; one that goes on after its value gives null.
OwnedValue JsonDecodeText(std::string_view text, Flags<JsonReadFlag> flags);

/// "NaN", "-Infinity" and the like, or the number as scripts print it.
std::string JsonNumberText(float number);

}  // namespace orvak::server
