#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "server/model/values/owned_value.h"

// A file on disk is named by a text or a `file()`. Each name passes the safety check, whose refusal is a runtime error,
// and the path that was checked is the one that is used.

namespace orvak::server {

/// Without its carriage returns. Also of a resource. Null when it cannot be read, or is longer than a text can be.
OwnedValue FileToText(Value file);

/// Whether a file of `size` bytes fits in a text. One that does not is a runtime error that names the bound, raised
/// before anything of the file is read: every reader of a whole file into a text asks this first.
bool CheckFitsText(uint64_t size);

/// The rest of an open file, as far as its size when it was opened, to become a text. Nothing, and the runtime error
/// of `CheckFitsText`, for a file longer than a text can be.
std::optional<std::string> ReadFileForText(std::FILE* file);

/// Copies a file, a resource, a savefile or an icon to a file; or a folder to another, when both end with a separator.
bool CopyFile(Value source, Value target);

/// `fcopy_rsc`: a resource with the contents of a file or an icon; else null.
OwnedValue ResourceFromValue(Value file);

/// What stands for a file: an icon becomes the resource that it is stored as, and a datum with its own `RscFile` proc
/// what that proc gives. Anything else stays what it is.
OwnedValue FileValueOf(Value value);

/// A folder, with all in it, when the name ends with a separator. Links are deleted, never followed.
bool DeleteFile(Value file);

/// Null for what names no file on disk.
Value FileExists(Value file);

/// The size in bytes of the file that a text or a `file()` names; 0 when it is refused or cannot be read.
uint32_t FileLength(Value file);

/// The entries of "folder/", or those of "folder/start" that begin so. Folders end with "/".
OwnedValue FileList(Value path);

enum class FileTimeKind : bool { kModified, kCreated };

/// In tenths of a second since 2000; null for a file that does not exist.
Value FileTime(Value file, FileTimeKind kind);

/// Of a text, or of the contents of a `file()` or a resource; else null.
OwnedValue Md5OfValue(Value value);
OwnedValue Sha1OfValue(Value value);

}  // namespace orvak::server
