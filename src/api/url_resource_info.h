#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvak {

/// A file that the library hands a front end or a resource callback: an open stream positioned at its data, which
/// the receiver reads and does not close. A callback that gets none in its data got no file.
struct UrlResourceInfo {
    static constexpr uint32_t kNoCrc = 0xFFFFFFFF;
    static constexpr uint32_t kNoResource = 0xFFFF;

    std::FILE* file = nullptr;
    uint32_t dataOffset = 0;
    uint32_t size = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t crc = kNoCrc;
    uint32_t resourceId = kNoResource;
    uint32_t drawn = 0;  ///< 1 for a picture that the client drew of an object.
};

}  // namespace orvak
