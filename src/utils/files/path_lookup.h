#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/files/folder_listing.h"

/// Paths measured against the disk and the working folder. Games are written as if letter case did not count, so every
/// name is tried exactly first and then ignoring case. An empty result means failure.
namespace orvak {

class StringEditor;

/// The working folder as of the last `ChangeDir`, else as the system reports it.
std::string GetCwd();
std::string QueryCwd();
/// An empty path only refreshes what `GetCwd` gives.
bool ChangeDir(std::string_view path);
/// True also when the path has no folder part.
bool ChangeDirToFileFolder(std::string_view filePath);

/// Puts the working folder before a relative name.
std::string ExpandFileName(std::string_view name);
/// The same, but "~/" stands for the home folder and separators are turned into "/".
std::string GetAbsolutePath(std::string_view path);
/// Appends `GetAbsolutePath` of the path.
StringEditor& AddNativePath(StringEditor& editor, std::string_view path);

/// The absolute path of the very file that opening `path` would reach: no ".", "..", links or trailing separator, and
/// each name spelled as on disk. Its tail need not exist. Decide on access by this form and no other.
std::string GetRealPath(std::string_view path);
/// What to hand to the system, or to another library, for `path`. Like `GetRealPath`, but a link at the end is kept,
/// and a path that exists as written is left relative.
std::string ResolvePath(std::string_view path);

/// The path with its last name spelled as on disk.
std::string FindFileIgnoreCase(std::string_view path, ListingCache* cache = nullptr);
/// The path with every name from `start` on spelled as on disk. Fails when one of them does not exist.
std::string FixPathCase(std::string_view path, size_t start = 0, ListingCache* cache = nullptr);

/// Joins the parts that are not empty, and takes the spelling on disk when the result names a file in another case.
std::string BuildPath(std::string_view base, std::string_view subfolder, std::string_view name);

}  // namespace orvak
