#pragma once

#include <cstdint>

#include "world_format/records/world_flags.h"
#include "world_format/values/world_stream.h"

namespace orvak {

/// The two text lines and the flag words with which a world file begins, after any lines that start with "#".
struct WorldHeader {
    WorldFormat format;
    WorldFlags flags = kInitialWorldFlags;
    SecondWorldFlags secondFlags;
};

enum class HeaderStatus {
    kOk,
    kCorrupt,
    kLineEndsDamaged,  ///< A transfer in text mode has put a carriage return before the line feed.
    kWorldTooOld,
    kServerTooOld,
};

/// Fills in as much of `header` as it read. On success the reader has taken the header's format.
[[nodiscard]] HeaderStatus ReadWorldHeader(WorldHeader& header, WorldReader& reader);

/// Gives the writer the header's format. The flags that describe the file itself are set here.
void WriteWorldHeader(const WorldHeader& header, WorldWriter& writer);

}  // namespace orvak
