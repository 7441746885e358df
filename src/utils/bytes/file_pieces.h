#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "utils/bytes/byte_reader.h"
#include "utils/files/streams.h"

namespace orvak {

inline constexpr size_t kFilePieceSize = 16384;

/// Hands the rest of a file to `take`, one `ByteView` after another. It reads no more than the file's size, since a
/// device may have no end.
template <typename Take>
void ForEachFilePiece(FILE* file, Take take) {
    uint8_t piece[kFilePieceSize];
    size_t remaining = FileSize(file);
    while (const size_t count = std::fread(piece, 1, std::min(sizeof piece, remaining), file)) {
        take(ByteView(piece, count));
        remaining -= count;
    }
}

}  // namespace orvak
