#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "utils/containers/byte_view.h"

/// Work on open files. Each read or write moves all of its bytes or fails.
namespace orvak {

/// These two flush first, and give 0 on failure.
uint32_t FileSize(std::FILE* stream);
uint32_t FileModTime(std::FILE* stream);

[[nodiscard]] bool SeekTo(std::FILE* stream, uint64_t offset);
[[nodiscard]] bool ReadBytes(std::FILE* stream, std::span<uint8_t> bytes);
[[nodiscard]] bool WriteBytes(std::FILE* stream, ByteView bytes);
[[nodiscard]] bool ReadAt(std::FILE* stream, uint64_t offset, std::span<uint8_t> bytes);
[[nodiscard]] bool WriteAt(std::FILE* stream, uint64_t offset, ByteView bytes);

inline constexpr size_t kFileChunkSize = 16 * 1024;

/// Moves through `length` bytes with a scratch buffer: calls `step(offset, chunk)` until it gives false, and tells
/// whether it never did.
template <typename Step>
[[nodiscard]] bool ForEachChunk(uint64_t length, Step step) {
    std::array<uint8_t, kFileChunkSize> buffer;
    for (uint64_t offset = 0; offset < length; offset += buffer.size()) {
        if (!step(offset, std::span(buffer).first(std::min<uint64_t>(length - offset, buffer.size())))) return false;
    }
    return true;
}

/// The whole file, from its start.
std::optional<std::string> ReadWholeStream(std::FILE* stream);

/// Reads up to an LF, a NUL or the end of the file, dropping every CR. False when nothing was left.
bool ReadTextLine(std::string& line, std::FILE* stream);

/// Cuts the file at `offset` and rewinds the stream.
[[nodiscard]] bool TruncateFile(std::FILE* stream, uint64_t offset);

/// Reports a failure as a bug. Within one stream, the ranges may overlap when the data moves toward the start.
[[nodiscard]] bool CopyFileData(std::FILE* destination, std::FILE* source, uint64_t destinationOffset,
                                uint64_t sourceOffset, uint64_t count);

}  // namespace orvak
