#include "platform/files/file_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/io/descriptor.h"

namespace orvak::platform {
namespace {

/// The plan and the counts. Tests set it from the thread that writes.
struct FaultPlan {
    std::optional<FileFault> fault;
    std::array<uint32_t, kFileStepCount> counts{};
    bool happened = false;
} plan;

/// Counts the step, and tells whether it is the one to fail.
bool Fails(FileStep step) {
    const uint32_t count = ++plan.counts[static_cast<size_t>(step)];
    if (!plan.fault || plan.fault->step != step || plan.fault->nth != count) return false;
    plan.happened = true;
    return true;
}

/// Runs `failingCall` with the stream's descriptor pointing to a device that refuses it, so that the C library sees
/// a real failure and puts the stream in error, then points it back. Writes meet a full disk, reads a file that is
/// open only for writing.
template <typename Call>
auto OnRefusingDevice(std::FILE* stream, FileStep step, Call failingCall) {
    const bool isRead = step == FileStep::kRead;
    const int descriptor = fileno(stream);
    const Descriptor saved(dup(descriptor));
    const Descriptor refusing(open(isRead ? "/dev/null" : "/dev/full", O_WRONLY | O_CLOEXEC));
    if (saved.IsOpen() && refusing.IsOpen()) dup2(refusing.Get(), descriptor);
    const auto result = failingCall();
    if (saved.IsOpen()) dup2(saved.Get(), descriptor);
    errno = isRead ? EIO : ENOSPC;
    return result;
}

}  // namespace

void PlanFileFault(std::optional<FileFault> fault) {
    plan = {.fault = fault};
}

std::array<uint32_t, kFileStepCount> FileStepCounts() {
    return plan.counts;
}

bool FileFaultHappened() {
    return plan.happened;
}

std::optional<FileFault> TakeFileStep(FileStep step) {
    return Fails(step) ? plan.fault : std::nullopt;
}

size_t WriteToStream(std::FILE* stream, const void* bytes, size_t size) {
    // Nothing to write may come without a place, which fwrite must not be given.
    if (size == 0) return 0;
    if (!Fails(FileStep::kWrite)) return std::fwrite(bytes, 1, size, stream);
    const size_t written = plan.fault->cutsShort ? std::fwrite(bytes, 1, size / 2, stream) : 0;
    std::fflush(stream);
    // The rest goes the way of a write to a full disk: buffered, then lost when the buffer is flushed.
    OnRefusingDevice(stream, FileStep::kWrite, [&] {
        std::fwrite(static_cast<const char*>(bytes) + written, 1, size - written, stream);
        return std::fflush(stream);
    });
    return written;
}

bool WriteAtOnce(std::FILE* stream, uint64_t offset, const void* bytes, size_t size) {
    if (std::fflush(stream) != 0) return false;
    const bool fails = Fails(FileStep::kWrite);
    const size_t reaching = !fails ? size : plan.fault->cutsShort ? size / 2 : 0;
    for (size_t written = 0; written < reaching;) {
        const ssize_t count = pwrite(fileno(stream), static_cast<const char*>(bytes) + written, reaching - written,
                                     static_cast<off_t>(offset + written));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<size_t>(count);
    }
    if (fails) errno = ENOSPC;
    return !fails;
}

size_t ReadFromStream(std::FILE* stream, void* bytes, size_t size) {
    if (size == 0) return 0;
    if (!Fails(FileStep::kRead)) return std::fread(bytes, 1, size, stream);
    // Dropping what the stream has read ahead sends the read to the descriptor.
    std::fseek(stream, std::ftell(stream), SEEK_SET);
    return OnRefusingDevice(stream, FileStep::kRead, [&] { return std::fread(bytes, 1, size, stream); });
}

int FlushStream(std::FILE* stream) {
    if (!Fails(FileStep::kFlush)) return std::fflush(stream);
    // What the stream holds is lost, as it would be; an empty one fails all the same.
    OnRefusingDevice(stream, FileStep::kFlush, [&] { return std::fflush(stream); });
    return EOF;
}

bool SyncStream(std::FILE* stream) {
    if (FlushStream(stream) != 0 || std::ferror(stream)) return false;
    if (Fails(FileStep::kSync)) {
        errno = EIO;
        return false;
    }
    return fdatasync(fileno(stream)) == 0;
}

bool SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (Fails(FileStep::kSync)) {
        errno = EIO;
        return false;
    }
    const Descriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle.IsOpen() && fsync(handle.Get()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (Fails(FileStep::kRename)) {
        errno = EIO;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace orvak::platform
