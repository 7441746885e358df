#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"
#include "platform/files/replacement_file.h"
#include "utils/containers/byte_view.h"

/// Files by name. Every name goes through `ResolvePath`, so either separator and any letter case will do. After a
/// failure `GetLastErrorText` says why.
namespace orvak {

using FileInfo = platform::FileInfo;
using FileAccess = platform::Access;

/// The one way to open a file. `mode` as for `fopen`; null on failure, and for a folder.
UniqueFile OpenFile(std::string_view path, const char* mode);

std::optional<std::string> ReadWholeFile(std::string_view path);

/// Writes beside the file and renames over it: after a failure the old contents are still there. The folder must exist.
[[nodiscard]] bool WriteWholeFile(std::string_view path, std::string_view contents,
                                  FileAccess access = FileAccess::kDefault);
[[nodiscard]] bool WriteWholeFile(std::string_view path, ByteView contents, FileAccess access = FileAccess::kDefault);
/// The same for contents written bit by bit: write to its `Stream()`, then `Commit()`.
platform::ReplacementFile BeginReplacingFile(std::string_view path, FileAccess access = FileAccess::kDefault);

std::optional<FileInfo> FileStat(std::string_view path);
/// True for folders too.
bool IsFile(std::string_view path);
bool IsFolder(std::string_view path);
bool IsLink(std::string_view path);
/// A file or a folder that holds data, where a named pipe, a device or a socket does not: reading one of those may
/// wait for good or never end.
bool IsDataFileOrFolder(std::string_view path);
/// Bytes, and seconds since 1970; 0 on failure. A size beyond 32 bits is given as the largest that fits.
uint32_t FileSize(std::string_view path);
uint32_t FileModTime(std::string_view path);
std::optional<uint32_t> FileCreateTime(std::string_view path);

/// Makes the missing folders on the way to a file, or up to the last separator.
bool CreatePathTo(std::string_view path);
/// Deletes a file or, when the path ends with a separator, a folder with all in it. Links are never followed. Relative
/// paths and the root are refused; no path at all is a success.
bool DeletePath(std::string_view absolutePath);
/// Deletes one file or link, by any path.
bool RemoveFile(std::string_view path);
/// Only an empty folder.
bool RemoveDir(std::string_view path);
/// Refuses to replace another file. Changing only the letter case is allowed.
[[nodiscard]] bool RenameFile(std::string_view oldPath, std::string_view newPath);
void MakeFileWriteable(std::string_view path);
bool SetFileModTime(std::string_view path, int64_t seconds);

/// Rewrites a text file so that each run of CRs, with the LF after it if there is one, becomes one LF.
[[nodiscard]] bool ConvertLineEnds(std::string_view path);

std::string GetLastErrorText();

}  // namespace orvak
