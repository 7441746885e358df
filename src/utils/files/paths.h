#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Paths as text; nothing here looks at the disk. Both "/" and "\" separate, "/" is what gets written, and the path of
/// a folder ends with a separator. An empty text stands for no path. Returned views point into the argument.
namespace orvak {

constexpr char PathSepChar() {
    return '/';
}
constexpr std::string_view PathSepString() {
    return "/";
}
constexpr bool IsPathSep(char c) {
    return c == '/' || c == '\\';
}

/// Positions, or `npos`.
size_t FindFirstPathSep(std::string_view path);
size_t FindLastPathSep(std::string_view path);
/// The last separator before `end`, or 0.
size_t FindPathSepBefore(std::string_view path, size_t end = std::string_view::npos);

bool EndsWithPathSep(std::string_view path);
inline bool IsFolderPath(std::string_view path) {
    return EndsWithPathSep(path);
}
/// An empty path stays empty.
void EnsureTrailingSep(std::string& path);
std::string WithTrailingSep(std::string_view path);
/// Drops one separator, unless it is the root.
std::string_view WithoutTrailingSep(std::string_view path);

/// Turns every separator into "/".
std::string ConvertSlashes(std::string_view path);
inline std::string ConvertBackslashes(std::string_view path) {
    return ConvertSlashes(path);
}
/// The name that the system is given for a path: text codes removed, cut at any NUL, separators turned into "/". Every
/// safety test here judges this form.
std::string NativePath(std::string_view path);

/// Joins with one separator. A rooted name is returned as it is, so test outside names with `IsSafePath` first.
std::string AddPath(std::string_view folder, std::string_view name);
/// What follows the last separator.
std::string_view GetFileName(std::string_view path);
/// From the last dot of the file name on; empty when it has none.
std::string_view GetFileExt(std::string_view path);
/// What precedes the last separator; empty when there is none.
std::string_view GetPathPart(std::string_view path);
/// The same with the separator, which keeps "/" apart from no folder.
std::string_view GetFolderPart(std::string_view path);
/// Drops one leading separator.
std::string_view StripDriveAndRoot(std::string_view path);

/// Whether the text from the last dot of `name` on is in `extensions` (".qxm|.qxs"), ignoring case. A name without a
/// dot matches only the empty list.
bool ExtCmp(std::string_view name, std::string_view extensions);
/// Appends `extension` unless the name has one of `extensions`.
std::string ExtCat(std::string_view name, std::string_view extensions, std::string_view extension);
/// Cuts off any of `extensions`, then appends `extension`.
std::string ExtReplace(std::string_view name, std::string_view extensions, std::string_view extension);

bool IsAbsolutePath(std::string_view path);
inline bool IsFullPath(std::string_view path) {
    return IsAbsolutePath(path);
}
/// Whether a name from outside stays inside the folder that it is joined to: not empty, not rooted, no "..".
bool IsSafePath(std::string_view path);
/// Whether `path` is `folder` or begins with it, letter for letter; pass results of `GetRealPath`. No path is under
/// nothing, and an empty folder holds every other path.
bool PathIsUnder(std::string_view path, std::string_view folder);
/// Whether the file, without its extension, is named after its folder, going by letters and digits and ignoring case.
bool FileNameMatchesFolder(std::string_view path);

}  // namespace orvak
