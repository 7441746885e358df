#include "platform/files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/error_text.h"
#include "platform/files/file_faults.h"
#include "platform/io/descriptor.h"
#include "platform/processes/process.h"

namespace orvak::platform {
namespace {

constexpr mode_t kOwnerOnlyMode = S_IRUSR | S_IWUSR;

std::string NextDraftPath(const std::string& path) {
    static std::atomic<uint32_t> serial = 0;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    return folder + ".draft-" + std::to_string(ProcessId()) + "-" + std::to_string(serial++);
}

/// A rename would also replace a device, and a file that the user may not write.
bool MayReplace(const std::string& path, const FileInfo& old) {
    if (old.kind == FileKind::kFile) return access(path.c_str(), W_OK) == 0;
    SetErrorText("Not a regular file");
    return false;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target, Access access) : path(std::move(target)) {
    const std::optional<FileInfo> old = Stat(path);
    if (path.empty() || (old && !MayReplace(path, *old))) return;

    const mode_t mode = old || access == Access::kOwnerOnly ? kOwnerOnlyMode : DEFFILEMODE;
    Descriptor draft;
    std::string candidate;
    do {
        candidate = NextDraftPath(path);
        draft = Descriptor(open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    } while (!draft.IsOpen() && errno == EEXIST);
    if (!draft.IsOpen()) return;

    draftPath = std::move(candidate);
    if (old && access == Access::kDefault) fchmod(draft.Get(), old->mode & ACCESSPERMS);
    stream.reset(fdopen(draft.Get(), "w+b"));
    if (stream) static_cast<void>(draft.Release());
}

ReplacementFile::~ReplacementFile() {
    const int earlierError = errno;
    stream.reset();
    if (!draftPath.empty()) RemoveFile(draftPath);
    errno = earlierError;
}

bool ReplacementFile::Commit() {
    // Without the sync, a power cut could leave the new name on a file whose contents never reached the disk.
    if (!stream || std::ferror(Stream()) || !SyncStream(Stream()) || std::fclose(stream.release()) != 0) return false;
    if (!Rename(draftPath, path)) return false;
    draftPath.clear();
    // And without this one, the old name on the old contents, or on nothing at all.
    return SyncFolderOf(path);
}

bool ReplaceContents(const std::string& path, std::string_view contents, Access access) {
    ReplacementFile file(path, access);
    if (!file.Stream()) return false;
    if (WriteToStream(file.Stream(), contents.data(), contents.size()) != contents.size()) return false;
    return file.Commit();
}

}  // namespace orvak::platform
