/*
 * Turns the names that callers use into resolved paths and hands the work to the platform layer.
 * Reading and opening resolve the name as it stands, while queries and operations on an entry
 * itself go through ResolveItem, which first drops trailing separators. Whole-file writes replace
 * the file at its real path. The yes-or-no queries, sizes and times mostly rest on FileStat, so a
 * name that cannot be looked up reads as absent or 0.
 */
#include "utils/files/files.h"

#include "platform/error_text.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// Drops every trailing separator, since the system follows a link that is named with one.
std::string ResolveItem(std::string_view path) {
    // The loop below stops at one character, so "logs//" becomes "logs" but the root "/" survives.
    std::string native = NativePath(path);
    while (native.size() > 1 && EndsWithPathSep(native)) native.pop_back();
    return ResolvePath(native);
}

bool DeleteFolder(std::string_view path) {
    // For a link to a folder only the link goes, and its target keeps its contents.
    if (IsLink(path)) return platform::RemoveFile(ResolveItem(path));
    const std::string real = GetRealPath(path);
    // The root is recognised by its real path, so a roundabout spelling of it is refused too.
    return real != PathSepString() && IsFolder(path) && platform::RemoveTree(real);
}

// Takes the text up to a CR, then the whole run of CRs. An LF behind the run is left for the next
// round to copy, so none is added: "a\r\r\nb\rc" becomes "a\nb\nc". A CR at the very end also
// becomes an LF.
std::string WithPlainLineEnds(std::string_view text) {
    std::string converted;
    while (!text.empty()) {
        converted += ConsumeUntil(text, "\r");
        const bool sawReturn = !ConsumeWhile(text, [](char c) { return c == '\r'; }).empty();
        if (sawReturn && !text.starts_with('\n')) converted += '\n';
    }
    return converted;
}

}  // namespace

UniqueFile OpenFile(std::string_view path, const char* mode) {
    return platform::OpenFile(ResolvePath(path), mode);
}

std::optional<std::string> ReadWholeFile(std::string_view path) {
    const UniqueFile file = OpenFile(path, "rb");
    return file ? platform::ReadToEnd(file.get()) : std::nullopt;
}

bool WriteWholeFile(std::string_view path, std::string_view contents, FileAccess access) {
    return platform::ReplaceContents(GetRealPath(path), contents, access);
}

bool WriteWholeFile(std::string_view path, ByteView contents, FileAccess access) {
    return WriteWholeFile(path, AsText(contents), access);
}

platform::ReplacementFile BeginReplacingFile(std::string_view path, FileAccess access) {
    return platform::ReplacementFile(GetRealPath(path), access);
}

std::optional<FileInfo> FileStat(std::string_view path) {
    return platform::Stat(ResolveItem(path));
}

bool IsFile(std::string_view path) {
    return FileStat(path).has_value();
}

bool IsFolder(std::string_view path) {
    return FileStat(path).value_or(FileInfo()).IsFolder();
}

bool IsLink(std::string_view path) {
    const auto info = platform::Stat(ResolveItem(path), platform::Links::kKeep);
    return info && info->kind == platform::FileKind::kLink;
}

bool IsDataFileOrFolder(std::string_view path) {
    const auto info = FileStat(path);
    return info && (info->kind == platform::FileKind::kFile || info->IsFolder());
}

uint32_t FileSize(std::string_view path) {
    return FileStat(path).value_or(FileInfo()).Size32();
}

uint32_t FileModTime(std::string_view path) {
    return static_cast<uint32_t>(FileStat(path).value_or(FileInfo()).modTime);
}

std::optional<uint32_t> FileCreateTime(std::string_view path) {
    const auto info = FileStat(path);
    // Unlike FileModTime, a failure gives no value, so it cannot be mistaken for a time of 0.
    return info ? std::optional(static_cast<uint32_t>(info->createTime)) : std::nullopt;
}

bool CreatePathTo(std::string_view path) {
    const std::string native = NativePath(path);
    const std::string_view folder = GetFolderPart(native);
    // For "a/b/c.txt" this makes a and b. A bare file name has no folder part and succeeds with
    // nothing to make.
    return folder.empty() || platform::MakeFolders(ResolvePath(folder));
}

bool DeletePath(std::string_view absolutePath) {
    if (absolutePath.empty()) return true;
    const std::string path = NativePath(absolutePath);
    if (!IsAbsolutePath(path)) {
        InternalBugPrinter("ORVAK Bug: Delete relative path %s\n", path.c_str());
        InternalBugPrinter("Current directory: %s\n", GetCwd().c_str());
        return false;
    }
    // The spelling alone decides, not what is on the disk: "/tmp/x/" goes to DeleteFolder and
    // "/tmp/x" to RemoveFile.
    return IsFolderPath(path) ? DeleteFolder(path) : RemoveFile(path);
}

bool RemoveFile(std::string_view path) {
    return platform::RemoveFile(ResolvePath(path));
}

bool RemoveDir(std::string_view path) {
    return platform::RemoveEmptyFolder(ResolveItem(path));
}

bool RenameFile(std::string_view oldPath, std::string_view newPath) {
    const std::string from = ResolveItem(oldPath);
    // The look-up ignores case, so renaming "Save.txt" to "save.txt" finds the file itself under
    // the new name. Equal real paths tell that case from another file in the way. IsFile is true
    // for folders, so they block the rename as well.
    if (IsFile(newPath) && GetRealPath(newPath) != GetRealPath(oldPath)) {
        platform::SetErrorText("File exists");
        return false;
    }
    // The new name is taken as written: looking it up would only find the old spelling again.
    const std::string to = NativePath(WithoutTrailingSep(newPath));
    // Only the last part is kept as written. The folder before it is still looked up, so its
    // letter case need not match the disk.
    return platform::Rename(from, StrCat(ResolvePath(GetFolderPart(to)), GetFileName(to)));
}

void MakeFileWriteable(std::string_view path) {
    platform::AllowOwnerToWrite(ResolvePath(path));
}

bool SetFileModTime(std::string_view path, int64_t seconds) {
    return platform::SetModTime(ResolvePath(path), seconds);
}

bool ConvertLineEnds(std::string_view path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    // A file that cannot be read returns false here before anything is written, so it is never
    // replaced by an empty one.
    return text && WriteWholeFile(path, WithPlainLineEnds(*text));
}

std::string GetLastErrorText() {
    return platform::ErrorText();
}

}  // namespace orvak
