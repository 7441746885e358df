/*
 * Reads small system files whole through plain descriptors, and resolves symbolic links, turning
 * failures into an empty optional.
 */
#include "platform/system_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace orvak::platform {
namespace {

constexpr size_t kReadChunk = 4096;

/// The system's files give no size beforehand, so they are read until they end.
bool ReadAll(int fd, std::string& contents) {
    std::array<char, kReadChunk> chunk;
    while (true) {
        const ssize_t count = read(fd, chunk.data(), chunk.size());
        if (count == 0) return true;
        if (count > 0) {
            // A read may return fewer bytes than asked for, so a short chunk does not mean the
            // end; only a count of 0 does.
            contents.append(chunk.data(), static_cast<size_t>(count));
        } else if (errno != EINTR) {
            // An interrupted read is repeated; other errors give up.
            return false;
        }
    }
}

}  // namespace

std::optional<std::string> ReadSystemFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string contents;
    const bool read = ReadAll(fd, contents);
    close(fd);
    // Text gathered before an error is dropped, so callers never get part of a file.
    if (!read) return std::nullopt;
    return contents;
}

std::optional<std::string> ReadSystemLink(const std::string& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return std::nullopt;
    return target.string();
}

}  // namespace orvak::platform
