#pragma once

#include <cstdint>
#include <string>

#include "utils/containers/flags.h"
#include "utils/resources/file_memory.h"
#include "utils/resources/rsc_type.h"

namespace orvak {

enum class CacheEntryFlag : uint8_t {
    kPinned = 1,        ///< In use by a world: never purged, and marked rather than removed when found damaged.
    kCorrupt = 2,       ///< Pinned, and its data does not match its CRC.
    kReceiving = 4,     ///< Its data is still arriving in pieces.
    kInProgress = 128,  ///< Between `Cache::BeginEntry` and `Cache::EndEntry`: size and CRC are not known yet.
};

/// One resource in a `Cache`. On file it fills one block: type (u8), CRC, time, source time and size (u32 each), the
/// name with a NUL, then the data.
struct CacheEntry {
    /// Of the header without the name's letters.
    static constexpr uint32_t kFixedHeaderSize = 18;

    RscType type = RscType::kOther;
    uint32_t crc = 0;         ///< Of the plain data: the resource's identity throughout the system.
    uint32_t time = 0;        ///< When it was written or last verified.
    uint32_t sourceTime = 0;  ///< Of the file that it was imported from by name; else 0.
    uint32_t size = 0;
    std::string name;
    BlockPosition blockPosition = kNoBlock;
    Flags<CacheEntryFlag> flags;

    uint32_t HeaderSize() const { return kFixedHeaderSize + static_cast<uint32_t>(name.size()); }
    uint64_t Length() const { return uint64_t{HeaderSize()} + size; }
    /// Where the data begins in the cache's stream.
    uint32_t DataPosition() const { return blockPosition + HeaderSize(); }
};

}  // namespace orvak
