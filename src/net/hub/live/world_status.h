#pragma once

#include <cstdint>
#include <string>

namespace orvak {

/// The status of a world that a hosting link reports, field by field as the hub takes it.
struct WorldStatus {
    std::string worldUrl;
    std::string statusText2;
    std::string worldName;
    std::string statusText4;
    std::string statusText5;
    std::string statusText6;
    int32_t statusValue7 = -1;  ///< -1: no world to report.
    uint32_t statusValue8 = 0;
    uint32_t worldId = 0;
    uint32_t statusValue10 = 1;
    uint32_t statusValue11 = 3;
    std::string openedUrl;
    uint32_t statusValue13 = 0;
    uint32_t statusValue14 = 0;
    uint32_t statusValue15 = 0;
    std::string statusText16;
    uint32_t statusValue17 = 0;
    uint32_t statusValue18 = 0;

    bool operator==(const WorldStatus&) const = default;
};

}  // namespace orvak
