/*
 * Writes and reads gzip data, with zlib doing the raw deflate part and this code the header,
 * checksum and trailer. A run is BeginCompress, Write, EndCompress, or BeginDecompress,
 * Decompress, EndDecompress, and the input may come in several pieces. The stage in `progress`
 * decides what the next bytes mean and which zlib state must be freed. Both directions pass
 * through Pump, which writes to the caller's file, and a failure stays set until the next Begin or
 * Reset.
 */
#include "utils/archives/z_stream.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>

#include "utils/bytes/byte_writer.h"
#include "utils/containers/flags.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

/// Negative for raw deflate data: the framing is done here.
constexpr int kWindowBits = -MAX_WBITS;
constexpr int kMemoryLevel = 8;

constexpr uint8_t kFirstMagic = 0x1F;
constexpr uint8_t kSecondMagic = 0x8B;
constexpr uint8_t kSystemCode = 6;
/// No flags, no time, no hints.
constexpr std::array<uint8_t, 10> kHeader = {kFirstMagic, kSecondMagic, Z_DEFLATED, 0, 0, 0, 0, 0, 0, kSystemCode};
// Four bytes of checksum and four of length.
constexpr size_t kTrailerSize = 8;

enum class HeaderFlag : uint8_t { kCrc = 2, kExtraField = 4, kFileName = 8, kComment = 16, kReserved = 0xE0 };

/// A text that does not end within the piece ends with it.
void SkipText(ByteReader& reader) {
    const std::string_view rest = AsText(reader.Rest());
    // For "ab", a zero and "c" this skips min(2, 3) + 1 = 3 bytes. For "abc" without a zero it
    // skips min(npos, 2) + 1 = 3, the whole piece. The caller makes sure that the reader is not at
    // its end.
    reader.Skip(std::min(rest.find('\0'), rest.size() - 1) + 1);
}

/// Moves past a header. After a failure the reader stands just behind the field that was wrong, or before the one that
/// was missing.
bool ReadHeader(ByteReader& reader) {
    // The reader sees one piece of input, so the fixed part of the header has to arrive in a
    // single piece.
    if (reader.Remaining() < kHeader.size()) return false;
    if (reader.ReadU8() != kFirstMagic || reader.ReadU8() != kSecondMagic || reader.ReadU8() != Z_DEFLATED)
        return false;
    const auto flags = Flags<HeaderFlag>::FromBits(reader.ReadU8());
    if (flags.Has(HeaderFlag::kReserved)) return false;
    // Jumps over the time, the hints and the system code, which have no bearing on expanding.
    reader.Seek(kHeader.size());

    // The optional fields stand in the order extra field, name, comment, checksum, which is not
    // the order of their flag bits.
    if (flags.Has(HeaderFlag::kExtraField)) {
        if (reader.Remaining() < sizeof(uint16_t)) return false;
        const uint16_t length = reader.ReadU16();
        if (reader.Remaining() < length) return false;
        reader.Skip(length);
    }
    for (const HeaderFlag text : {HeaderFlag::kFileName, HeaderFlag::kComment}) {
        if (flags.Has(text) && !reader.AtEnd()) SkipText(reader);
    }
    if (flags.Has(HeaderFlag::kCrc)) {
        if (reader.Remaining() < sizeof(uint16_t)) return false;
        reader.ReadU16();
    }
    return true;
}

uint32_t AddToCrc(uint32_t crc, ByteView bytes) {
    // An empty view may have a null pointer, for which zlib returns its starting value and so
    // would lose the sum gathered so far.
    return bytes.empty() ? crc : static_cast<uint32_t>(crc32_z(crc, bytes.data(), bytes.size()));
}

}  // namespace

zStream::zStream() : zlib(std::make_unique<z_stream>()) {}

zStream::~zStream() {
    Reset();
}

// Idle means that zlib holds nothing to free. Each other stage owes exactly one end call, of the
// kind that matches how the stream was begun.
void zStream::Reset() {
    if (progress.stage == Stage::kCompressing) {
        deflateEnd(zlib.get());
    } else if (progress.stage != Stage::kIdle) {
        inflateEnd(zlib.get());
    }
    *zlib = {};
    progress = {};
}

void zStream::BeginCompress(int level, std::FILE* file) {
    Reset();
    if (!file || deflateInit2(zlib.get(), level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        InternalBugPrinter("Ccompressor initialization failure\n");
        // The stage is still idle from the reset, so nothing is freed later, and Write does
        // nothing more with this stream.
        progress.failed = true;
        return;
    }
    progress = {.stage = Stage::kCompressing, .output = file};
    // The header goes out directly, so it is not part of totalOut, and it needs `progress` set
    // first for the file.
    Put(kHeader);
}

void zStream::Write(ByteView bytes) {
    progress.failed |= progress.stage != Stage::kCompressing;
    // The checksum covers the plain bytes, so it is taken before they are compressed.
    progress.crc = AddToCrc(progress.crc, bytes);
    while (!bytes.empty() && !Failed()) Pump(bytes, Z_NO_FLUSH);
}

void zStream::EndCompress() {
    if (progress.stage != Stage::kCompressing) return;
    ByteView nothing;
    // One call is enough to finish, because Pump repeats while the output window comes back full.
    if (!Failed() && Pump(nothing, Z_FINISH) == Z_STREAM_END) {
        ByteWriter trailer;
        trailer.WriteU32(progress.crc);
        // Gzip stores the length modulo 2^32, so 5 GiB of input is written down as 1 GiB.
        trailer.WriteU32(static_cast<uint32_t>(zlib->total_in));
        Put(trailer.Bytes());
    } else if (!Failed()) {
        InternalBugPrinter("zStream compression failure\n");
        progress.failed = true;
    }
    // The state must be freed before EndStream sets the stage to idle, after which Reset would
    // pass it by. This also runs when compression has failed.
    deflateEnd(zlib.get());
    EndStream();
}

void zStream::BeginDecompress(std::FILE* file, uint32_t outputBase, uint64_t outputLimit) {
    Reset();
    if (!SeekTo(file, outputBase) || inflateInit2(zlib.get(), kWindowBits) != Z_OK) {
        InternalBugPrinter("Decompressor initialization failure\n");
        progress.failed = true;
        return;
    }
    progress = {.stage = Stage::kAwaitingHeader, .output = file, .outputBase = outputBase, .outputLimit = outputLimit};
}

void zStream::Decompress(ByteView bytes) {
    // Each step takes its share off the front and may move the stage on, so one piece can hold the
    // header, the data and the trailer. Bytes after the trailer are ignored.
    while (!bytes.empty() && !Failed()) {
        switch (progress.stage) {
            case Stage::kAwaitingHeader: SkipHeader(bytes); break;
            case Stage::kExpanding: Expand(bytes); break;
            case Stage::kAwaitingTrailer: TakeTrailer(bytes); break;
            case Stage::kComplete: return;
            case Stage::kIdle:
            case Stage::kCompressing: progress.failed = true; break;
        }
    }
}

void zStream::EndDecompress() {
    if (progress.stage == Stage::kIdle || progress.stage == Stage::kCompressing) return;
    // A stream that was given no bytes still awaits its header and ends without a failure.
    const bool isCutShort = progress.stage == Stage::kExpanding || progress.stage == Stage::kAwaitingTrailer;
    if (isCutShort && !Failed()) FailToExpand(Z_BUF_ERROR);
    inflateEnd(zlib.get());
    EndStream();
}

bool zStream::SeekOutput() {
    // With a base of 100 and 50 bytes written, the file is put at 150, ready for the next output
    // if something else has moved it.
    return SeekTo(progress.output, progress.outputBase + progress.totalOut);
}

/// Feeds zlib from the front of `input` and writes what comes out, until zlib wants more or is done. Gives its result.
int zStream::Pump(ByteView& input, int flush) {
    const bool compressing = progress.stage == Stage::kCompressing;
    // zlib counts input in 32 bits. A larger piece is offered in part, and the callers loop until
    // it is used up.
    const auto offered = static_cast<uInt>(std::min<size_t>(input.size(), UINT32_MAX));
    zlib->next_in = input.data();
    zlib->avail_in = offered;

    std::array<uint8_t, kFileChunkSize> window;
    int result = Z_OK;
    // A full window means that zlib may hold more output, so it is called again even if the input
    // is used up.
    do {
        zlib->next_out = window.data();
        zlib->avail_out = window.size();
        result = compressing ? deflate(zlib.get(), flush) : inflate(zlib.get(), flush);
        const ByteView produced(window.data(), window.size() - zlib->avail_out);
        // The check comes before the addition, so the subtraction cannot wrap. With a limit of 100
        // and 90 written, 20 new bytes exceed the 10 left, and none of them is written.
        progress.failed |= produced.size() > progress.outputLimit - progress.totalOut;
        if (Failed()) break;
        // When compressing, Write has already summed the input.
        if (!compressing) progress.crc = AddToCrc(progress.crc, produced);
        progress.totalOut += produced.size();
        Put(produced);
    } while (result == Z_OK && zlib->avail_out == 0);

    // What zlib did not take stays at the front for the next call or the next stage.
    input = input.subspan(offered - zlib->avail_in);
    return result;
}

void zStream::Put(ByteView bytes) {
    if (!WriteBytes(progress.output, bytes)) FailToWrite();
}

/// A full disk may show only when the stream's buffer is written.
void zStream::EndStream() {
    if (!Failed() && std::fflush(progress.output) != 0) FailToWrite();
    // The failure mark, error text and totals outlive the stream, so they can be read after its
    // end.
    progress.stage = Stage::kIdle;
}

void zStream::SkipHeader(ByteView& input) {
    ByteReader reader(input);
    if (!ReadHeader(reader)) {
        InternalBugPrinter("Invalid gzip header (position = %zu)\n", reader.Position());
        progress.failed = true;
    }
    input = reader.Rest();
    progress.stage = Stage::kExpanding;
}

void zStream::Expand(ByteView& input) {
    const int result = Pump(input, Z_NO_FLUSH);
    // zlib stops right behind the deflate data, so the input now begins with the trailer.
    if (result == Z_STREAM_END) {
        progress.stage = Stage::kAwaitingTrailer;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
        FailToExpand(result);
    }
}

void zStream::TakeTrailer(ByteView& input) {
    // The trailer may be split between pieces: after 3 bytes have come, at most 5 more are taken.
    const ByteView part = input.first(std::min(input.size(), kTrailerSize - progress.trailer.size()));
    progress.trailer.insert(progress.trailer.end(), part.begin(), part.end());
    input = input.subspan(part.size());
    if (progress.trailer.size() < kTrailerSize) return;

    progress.stage = Stage::kComplete;
    ByteReader reader(progress.trailer);
    const uint32_t crc = reader.ReadU32();
    const uint32_t length = reader.ReadU32();
    if (crc == progress.crc && length == GetTotalOut()) return;
    InternalBugPrinter("Compression checksum does not match (crc=%u/%u, length=%u/%u)\n", progress.crc, crc,
                       GetTotalOut(), length);
    progress.failed = true;
}

void zStream::FailToExpand(int zlibResult) {
    // The header flag is a constant 1 because both callers get here only in a stage after the
    // header.
    InternalBugPrinter("zStream decompression failure (error=%d,header_done=%d,expecting_checksum=%d,length=%u)\n",
                       zlibResult, 1, progress.stage == Stage::kAwaitingTrailer, GetTotalOut());
    progress.failed = true;
}

void zStream::FailToWrite() {
    // The text is fetched first, before another call can replace the system's last error.
    progress.errorText = GetLastErrorText();
    progress.failed = true;
}

}  // namespace orvak
