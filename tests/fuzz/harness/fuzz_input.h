#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/bytes/byte_reader.h"

// What every fuzz target shares: the input as bytes or text, split where a target needs several parts, and a folder
// of its own for what must be a file.

namespace orvak::fuzz {

inline ByteView Bytes(const uint8_t* data, size_t size) {
    return {data, size};
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return AsText(Bytes(data, size));
}

/// Takes the text up to the first zero byte, or all of it, off the front.
std::string_view TakePart(std::string_view& input);

/// A folder for this process, made on first use and removed when it ends.
const std::string& ScratchFolder();

/// Replaces the file of that name in the scratch folder, and returns its path.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);

}  // namespace orvak::fuzz
