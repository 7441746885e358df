/*
 * Does the reading, writing, sizing and copying on streams that are already open. The forms that
 * take an offset seek and then call the plain ones, and CopyFileData joins the two in chunks. A
 * null stream is caught in SeekTo, which stops the functions built on it.
 */
#include "utils/files/streams.h"

#include "platform/error_text.h"
#include "platform/files/file_faults.h"
#include "platform/files/file_system.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {
namespace {

platform::FileInfo InfoOrEmpty(std::FILE* stream) {
    return (stream ? platform::Stat(stream) : std::nullopt).value_or(platform::FileInfo());
}

}  // namespace

uint32_t FileSize(std::FILE* stream) {
    return InfoOrEmpty(stream).Size32();
}

uint32_t FileModTime(std::FILE* stream) {
    return static_cast<uint32_t>(InfoOrEmpty(stream).modTime);
}

bool SeekTo(std::FILE* stream, uint64_t offset) {
    return stream && std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

bool ReadBytes(std::FILE* stream, std::span<uint8_t> bytes) {
    // An empty span succeeds without touching the stream.
    if (bytes.empty() || platform::ReadFromStream(stream, bytes.data(), bytes.size()) == bytes.size()) return true;
    // Reaching the end is no system error, so it gets a text here; after another failure the error
    // text stays as the read left it.
    if (std::feof(stream)) platform::SetErrorText("Unexpected end of file");
    return false;
}

bool WriteBytes(std::FILE* stream, ByteView bytes) {
    return bytes.empty() || platform::WriteToStream(stream, bytes.data(), bytes.size()) == bytes.size();
}

bool ReadAt(std::FILE* stream, uint64_t offset, std::span<uint8_t> bytes) {
    return SeekTo(stream, offset) && ReadBytes(stream, bytes);
}

bool WriteAt(std::FILE* stream, uint64_t offset, ByteView bytes) {
    return SeekTo(stream, offset) && WriteBytes(stream, bytes);
}

std::optional<std::string> ReadWholeStream(std::FILE* stream) {
    return SeekTo(stream, 0) ? platform::ReadToEnd(stream) : std::nullopt;
}

bool ReadTextLine(std::string& line, std::FILE* stream) {
    line.clear();
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        if (c == '\n' || c == '\0') return true;
        if (c != '\r') line += static_cast<char>(c);
    }
    // A last line without a line feed still counts.
    return !line.empty();
}

bool TruncateFile(std::FILE* stream, uint64_t offset) {
    // The last flush drops what the stream had read ahead from beyond the cut.
    return stream && platform::Truncate(stream, offset) && SeekTo(stream, 0) && platform::FlushStream(stream) == 0;
}

bool CopyFileData(std::FILE* destination, std::FILE* source, uint64_t destinationOffset, uint64_t sourceOffset,
                  uint64_t count) {
    // A chunk is read whole before it is written, from the lowest offset up, so an overlapping
    // move toward the start overwrites nothing that is still unread. 40,000 bytes go as 16,384,
    // 16,384 and 7,232.
    const bool copied = ForEachChunk(count, [&](uint64_t done, std::span<uint8_t> chunk) {
        return ReadAt(source, sourceOffset + done, chunk) && WriteAt(destination, destinationOffset + done, chunk);
    });
    if (!copied) InternalBugPrinter("%s\n", platform::ErrorText().c_str());
    return copied;
}

}  // namespace orvak
