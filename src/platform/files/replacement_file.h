#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace orvak::platform {

/// New contents for a file, written beside it and renamed over it, so that nobody ever sees half of them. Without a
/// successful `Commit` the old file stays as it was and nothing is left behind.
class ReplacementFile {
public:
    /// The new file keeps the permissions of the old unless `access` narrows them.
    explicit ReplacementFile(std::string path, Access access = Access::kDefault);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// Open for update. Null when the file could not be made.
    std::FILE* Stream() const { return stream.get(); }

    /// False when this or any earlier write to the stream failed.
    [[nodiscard]] bool Commit();

private:
    std::string path;
    std::string draftPath;
    UniqueFile stream;
};

[[nodiscard]] bool ReplaceContents(const std::string& path, std::string_view contents, Access access);

}  // namespace orvak::platform
