#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "utils/bytes/byte_reader.h"

struct z_stream_s;

namespace orvak {

/// Writes a gzip stream to an open file piece by piece, or expands one that arrives in pieces into an open file.
///
/// The file stays the caller's, and is written at its current position. Any failure sets `Failed` until the next
/// `Begin...`, and further input is then ignored.
class zStream {
public:
    static constexpr int kDefaultLevel = -1;
    static constexpr uint64_t kNoLimit = UINT64_MAX;

    zStream();
    ~zStream();

    /// Abandons the stream under way, if any.
    void Reset();
    void Clear() { Reset(); }

    /// Levels run from 0 (stored) to 9.
    void BeginCompress(int level, std::FILE* file);
    void Write(ByteView bytes);
    void EndCompress();

    /// Output begins at `outputBase`. A stream that expands to more than `outputLimit` bytes fails before any byte
    /// beyond them is written.
    void BeginDecompress(std::FILE* file, uint32_t outputBase, uint64_t outputLimit = kNoLimit);
    /// The first piece must hold the whole gzip header.
    void Decompress(ByteView bytes);
    /// Fails when the stream has begun but is not complete.
    void EndDecompress();

    /// Bytes written so far, not counting gzip's header and trailer.
    uint32_t GetTotalOut() const { return static_cast<uint32_t>(progress.totalOut); }
    /// Returns to where the next expanded byte goes, after somebody else has used the file.
    [[nodiscard]] bool SeekOutput();

    [[nodiscard]] bool Failed() const { return progress.failed; }
    /// The system's words, when the failure was a write.
    const std::string& ErrorText() const { return progress.errorText; }

private:
    enum class Stage { kIdle, kCompressing, kAwaitingHeader, kExpanding, kAwaitingTrailer, kComplete };

    struct Progress {
        Stage stage = Stage::kIdle;
        std::FILE* output = nullptr;
        uint32_t outputBase = 0;
        uint64_t outputLimit = kNoLimit;
        uint64_t totalOut = 0;
        uint32_t crc = 0;  ///< gzip's, of the plain data.
        std::vector<uint8_t> trailer;
        bool failed = false;
        std::string errorText;
    };

    int Pump(ByteView& input, int flush);
    void Put(ByteView bytes);
    void EndStream();
    void SkipHeader(ByteView& input);
    void Expand(ByteView& input);
    void TakeTrailer(ByteView& input);
    void FailToExpand(int zlibResult);
    void FailToWrite();

    std::unique_ptr<z_stream_s> zlib;
    Progress progress;
};

}  // namespace orvak
