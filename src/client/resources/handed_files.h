#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/containers/byte_view.h"

// The files of the cache that the client hands to the front end to be run, shown or output: each is a file of its own
// in a folder beside the cache, named by its CRC and the name that it is shown under, so that a file handed over again
// is the same file. The folder is bounded: each file that comes takes the place of the oldest beyond the newest
// `kKeptHandedFiles`, or beyond `kKeptHandedBytes` together. The newest is always kept. Event loop's thread only.

namespace orvak::client {

inline constexpr size_t kKeptHandedFiles = 64;
inline constexpr uint64_t kKeptHandedBytes = uint64_t{256} << 20;

/// Where a handed file is, or why it could not be kept.
struct HandedFile {
    std::string path;     ///< Empty when the file could not be kept.
    std::string failure;  ///< Why not, in words for the player.
};

/// The folder of handed files, with a trailing separator; empty when the user has no cache folder.
std::string HandedFilesFolder();

/// Writes the contents as the file of that CRC and name, and removes the oldest that no longer fit.
HandedFile KeepHandedFile(uint32_t crc, std::string_view name, ByteView contents);

/// The name part of a handed file's name: the last part of `shown`, of letters, digits, dots, hyphens and underscores,
/// with no leading dot; "file" when nothing is left.
std::string HandedFileName(std::string_view shown);

}  // namespace orvak::client
