#pragma once

#include <cstdint>
#include <string_view>

namespace orvak {

/// What a resource holds, as caches, world files and messages record it. A type may also carry `kRscEncipheredBit`.
enum class RscType : uint8_t {
    kOther = 0,
    kMusic = 1,
    kSound = 2,
    kIcon = 3,
    kMap = 4,
    kBmp = 5,
    kPng = 6,
    kSavefile = 7,
    kZip = 9,
    kCache = 10,
    kJpeg = 11,
    kIconOperations = 12,
    kGif = 13,
    kFont = 14,
    kNone = 0xFF,  ///< Of a record that names no resource.
};

inline constexpr uint8_t kRscEncipheredBit = 0x80;

constexpr bool IsEncipheredType(RscType type) {
    return (static_cast<uint8_t>(type) & kRscEncipheredBit) != 0;
}
constexpr RscType PlainRscType(RscType type) {
    return static_cast<RscType>(static_cast<uint8_t>(type) & ~kRscEncipheredBit);
}
constexpr RscType EncipheredRscType(RscType type) {
    return static_cast<RscType>(static_cast<uint8_t>(type) | kRscEncipheredBit);
}

/// Whether it is that of an icon, or of a picture that can serve as one.
constexpr bool IsPictureRscType(RscType type) {
    using enum RscType;
    const RscType plain = PlainRscType(type);
    return plain == kIcon || plain == kBmp || plain == kPng || plain == kJpeg || plain == kIconOperations ||
           plain == kGif;
}

RscType GetRscTypeByExt(std::string_view fileName);
/// With its dot; empty for a type that has none.
std::string_view GetRscExtByType(RscType type);

}  // namespace orvak
