/*
 * Splits, joins, cleans and compares paths purely as text. Most of the splitting rests on the last
 * separator: `GetFolderPart` cuts just after it and `GetFileName` takes the rest, so the two
 * together give back the whole path. `NativePath` produces the form that the system will see, and
 * `IsAbsolutePath` and `IsSafePath` judge that form instead of the raw text.
 */
#include "utils/files/paths.h"

#include <algorithm>

#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

constexpr std::string_view kSeparators = "/\\";
constexpr size_t kNotFound = std::string_view::npos;

/// What a doubled code mark stands for: the letter U+00FF.
constexpr std::string_view kDoubledMarkText = "\xC3\xBF";

// "My-Game 2" becomes "mygame2". Bytes outside ASCII letters and digits are dropped, so names that
// differ just in those compare equal.
std::string FoldedLettersAndDigits(std::string_view name) {
    std::string kept = AsciiLowered(name);
    std::erase_if(kept, [](char c) { return !IsAsciiAlnum(c); });
    return kept;
}

}  // namespace

size_t FindFirstPathSep(std::string_view path) {
    return path.find_first_of(kSeparators);
}

size_t FindLastPathSep(std::string_view path) {
    return path.find_last_of(kSeparators);
}

// The length of the part before a separator is also that separator's index: for "a/b/c" and an end
// of 3 the result is 1. A result of 0 means either no separator or one at the very start.
size_t FindPathSepBefore(std::string_view path, size_t end) {
    return GetPathPart(path.substr(0, end)).size();
}

bool EndsWithPathSep(std::string_view path) {
    return !path.empty() && IsPathSep(path.back());
}

void EnsureTrailingSep(std::string& path) {
    if (!path.empty() && !EndsWithPathSep(path)) path += PathSepChar();
}

std::string WithTrailingSep(std::string_view path) {
    std::string folder(path);
    EnsureTrailingSep(folder);
    return folder;
}

std::string_view WithoutTrailingSep(std::string_view path) {
    if (path.size() > 1 && EndsWithPathSep(path)) path.remove_suffix(1);
    return path;
}

std::string ConvertSlashes(std::string_view path) {
    std::string converted(path);
    std::ranges::replace_if(converted, IsPathSep, PathSepChar());
    return converted;
}

std::string NativePath(std::string_view path) {
    // The system reads a path up to the first NUL, so whatever follows must not influence the
    // tests made on the result.
    path = path.substr(0, path.find('\0'));
    std::string native;
    native.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // A code mark is dropped together with the character after it, unless that is a second
        // mark. Removal can bring characters together: a code between two dots leaves "..", which
        // is why tests must run on the result and not on the input.
        if (path[i] != kTextCodeMark) {
            native += IsPathSep(path[i]) ? PathSepChar() : path[i];
        } else if (CharAt(path, ++i) == kTextCodeMark) {
            native += kDoubledMarkText;
        }
    }
    return native;
}

std::string AddPath(std::string_view folder, std::string_view name) {
    return IsAbsolutePath(name) ? std::string(name) : WithTrailingSep(folder).append(name);
}

std::string_view GetFileName(std::string_view path) {
    return path.substr(GetFolderPart(path).size());
}

std::string_view GetFileExt(std::string_view path) {
    const std::string_view name = GetFileName(path);
    // Without a dot, `rfind` gives `npos`, which `min` turns into the length, so the result is
    // empty and `substr` does not throw. Since just the file name is searched, "v1.2/readme" has
    // no extension.
    return name.substr(std::min(name.rfind('.'), name.size()));
}

std::string_view GetPathPart(std::string_view path) {
    const size_t separator = FindLastPathSep(path);
    return path.substr(0, separator == kNotFound ? 0 : separator);
}

std::string_view GetFolderPart(std::string_view path) {
    const size_t separator = FindLastPathSep(path);
    return path.substr(0, separator == kNotFound ? 0 : separator + 1);
}

std::string_view StripDriveAndRoot(std::string_view path) {
    return path.substr(IsPathSep(CharAt(path, 0)) ? 1 : 0);
}

// Items in the list carry their own dot: "Level.QXM" matches ".qxm|.qxs" but not "qxm".
bool ExtCmp(std::string_view name, std::string_view extensions) {
    const size_t dot = name.rfind('.');
    if (dot == kNotFound) return extensions.empty();
    while (!extensions.empty()) {
        if (EqualsNoCase(ConsumeUntil(extensions, "|"), name.substr(dot))) return true;
        // `ConsumeUntil` stops in front of the bar; unless it is removed, the loop would not
        // advance.
        ConsumePrefix(extensions, "|");
    }
    return false;
}

std::string ExtCat(std::string_view name, std::string_view extensions, std::string_view extension) {
    // `ExtCmp` accepts a name without a dot for an empty list. The extra test makes an empty list
    // mean that the extension is appended regardless, so "level" becomes "level.qxm".
    return !extensions.empty() && ExtCmp(name, extensions) ? std::string(name) : StrCat(name, extension);
}

// With ".qxm|.qxs" and ".bak", "a.qxm" becomes "a.bak" and "a.txt" becomes "a.txt.bak".
std::string ExtReplace(std::string_view name, std::string_view extensions, std::string_view extension) {
    return StrCat(ExtCmp(name, extensions) ? name.substr(0, name.rfind('.')) : name, extension);
}

bool IsAbsolutePath(std::string_view path) {
    return NativePath(path).starts_with(PathSepChar());
}

bool IsSafePath(std::string_view path) {
    const std::string native = NativePath(path);
    // Stricter than a test for upward steps: a harmless name such as "a..b" is refused too.
    return !native.empty() && !native.starts_with(PathSepChar()) && native.find("..") == kNotFound;
}

bool PathIsUnder(std::string_view path, std::string_view folder) {
    if (path.empty()) return false;
    if (folder.empty()) return true;
    if (EndsWithPathSep(folder)) folder.remove_suffix(1);
    // The character after the match must be a separator, so "/a/bc" is not under "/a/b". The root
    // has become empty by now and matches through the leading separator of `path`.
    return path.starts_with(folder) && (path.size() == folder.size() || IsPathSep(path[folder.size()]));
}

// "My Game/mygame.qxm" matches. A file name without a dot gives an empty base name, so "foo/foo"
// does not.
bool FileNameMatchesFolder(std::string_view path) {
    const std::string_view folderName = GetFileName(GetPathPart(path));
    const std::string_view fileName = GetFileName(path);
    const size_t dot = fileName.rfind('.');
    const std::string_view baseName = fileName.substr(0, dot == kNotFound ? 0 : dot);
    return !folderName.empty() && FoldedLettersAndDigits(baseName) == FoldedLettersAndDigits(folderName);
}

}  // namespace orvak
