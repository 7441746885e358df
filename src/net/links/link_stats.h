#pragma once

#include <cstdint>
#include <string>

namespace orvak {

/// Traffic in one direction.
struct NetStats {
    uint32_t wireBytes = 0;
    uint32_t uncompressedBytes = 0;  ///< What the compressed part of the traffic would have taken otherwise.
    uint32_t compressedBytes = 0;    ///< What it did take.

    void Add(const NetStats& other) {
        wireBytes += other.wireBytes;
        uncompressedBytes += other.uncompressedBytes;
        compressedBytes += other.compressedBytes;
    }
};

/// The traffic of one link, or of all the links from one source.
struct LinkStats {
    /// Starts the clock.
    LinkStats();

    /// Counts another connection in. The record then ends when that one did, and lasts as long as both together.
    void Merge(const LinkStats& other);
    bool SameSource(const LinkStats& other) const;

    std::string address;
    std::string name;
    std::string kind;
    uint32_t source = 0;
    uint32_t connectionCount = 1;
    int64_t startTime;  ///< Both in seconds since 1970.
    int64_t endTime = 0;
    NetStats read;
    NetStats written;
    uint32_t writes = 0;  ///< The calls of the system that took what was written.
};

}  // namespace orvak
