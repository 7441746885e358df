#pragma once

#include <cstdint>

namespace orvak {

inline constexpr uint32_t kOrvakVersion = 515;
inline constexpr uint32_t kOrvakBuild = 1613;
inline constexpr char kOrvakLabel[] = "5.0 Beta";

}  // namespace orvak
