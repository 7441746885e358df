#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// The steps by which the library reads and writes the files that players and authors keep. Writers take them here
// rather than from the C library, so that a test can make any one of them fail as a failing disk would, and prove that
// nothing is lost. Without a planned fault each is the C library's own call.

namespace orvak::platform {

enum class FileStep : uint8_t { kWrite, kFlush, kSync, kRename, kRead };
inline constexpr size_t kFileStepCount = 5;

/// The `nth` step of that kind, counted from when it is planned, fails. A write then reaches the disk only in part
/// when `cutsShort` is set, and not at all otherwise; either way the stream is left in error, as after a full disk.
struct FileFault {
    FileStep step = FileStep::kWrite;
    uint32_t nth = 1;
    bool cutsShort = false;
};

/// Replaces any plan, and counts steps from zero again. Nothing fails until `fault` is given.
void PlanFileFault(std::optional<FileFault> fault);
/// The steps of each kind taken since the last plan.
std::array<uint32_t, kFileStepCount> FileStepCounts();
/// Whether the planned fault has happened.
bool FileFaultHappened();

/// Counts a step that is taken by other means than the calls here (a database engine's own reads and writes, through
/// a shim of its file layer), and gives the planned fault when it is this one, for the caller to carry out.
std::optional<FileFault> TakeFileStep(FileStep step);

/// As `fwrite`: the count of bytes written.
size_t WriteToStream(std::FILE* stream, const void* bytes, size_t size);
/// Flushes the stream, then writes at `offset` with one call of the system, past the stream's buffer. A process killed
/// meanwhile leaves all of the bytes on file or none (unless the kill comes during a write of many pages, which the
/// system may cut short), where a stream's buffer may have sent them in several calls. False on failure, with errno
/// set; the stream itself is not put in error.
[[nodiscard]] bool WriteAtOnce(std::FILE* stream, uint64_t offset, const void* bytes, size_t size);
/// As `fread`.
size_t ReadFromStream(std::FILE* stream, void* bytes, size_t size);
/// As `fflush`, for one stream: 0, or EOF on failure.
int FlushStream(std::FILE* stream);
/// Flushes the stream and puts its data on the disk.
[[nodiscard]] bool SyncStream(std::FILE* stream);
/// Puts the folder's entries on the disk, so that a file made or renamed in it stays after a power cut.
[[nodiscard]] bool SyncFolderOf(const std::string& path);
/// As `rename`.
[[nodiscard]] bool RenameFile(const std::string& from, const std::string& to);

}  // namespace orvak::platform
