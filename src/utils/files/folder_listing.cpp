/*
 * Lists folders by wildcard, searches and walks folder trees, and trims folders down to their
 * newest files. ListDir marks each folder with a trailing separator, and FindFileInTree and
 * WalkFileTree go by that mark to tell folders from files. Both deal with the files of a folder
 * before they enter its sub-folders, in the sorted order of the listing. KeepNewestFiles stands
 * apart: it takes names straight from the platform listing and adds sizes and times.
 */
#include "utils/files/folder_listing.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/files/file_system.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

struct KeptFile {
    std::string path;
    uint64_t size = 0;
    int64_t modTime = 0;
    uint32_t modNanoseconds = 0;
};

std::vector<KeptFile> PlainFilesIn(const std::string& folder) {
    const std::string prefix = folder.ends_with('/') ? folder : StrCat(folder, "/");
    std::vector<KeptFile> files;
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.isFolder) continue;
        const std::string path = prefix + entry.name;
        // Links are looked at themselves and not followed, so a link is neither counted nor
        // removed. A file that vanished since the listing is passed over.
        const std::optional<platform::FileInfo> info = platform::Stat(path, platform::Links::kKeep);
        if (!info || info->kind != platform::FileKind::kFile) continue;
        files.push_back({path, info->size, info->modTime, info->modNanoseconds});
    }
    return files;
}

// A name shorter than the piece fails, since both ranges must end together, and an empty piece
// fits any name. A "?" stands for one byte.
bool BeginsWithPiece(std::string_view name, std::string_view piece) {
    const auto matches = [](char wanted, char c) { return wanted == '?' || AsciiToLower(wanted) == AsciiToLower(c); };
    return std::ranges::equal(piece, name.substr(0, piece.size()), matches);
}

/// The end is open, so the earliest match of each piece between stars is always the best one.
bool BeginsWithPattern(std::string_view name, std::string_view pattern) {
    // The first piece must match at the very start; only after a star may bytes be skipped. With
    // "a*c" and "abcd", "a" matches, "b" is skipped, "c" matches, and the "d" left over does not
    // matter.
    bool maySkip = false;
    for (const std::string_view piece : SplitText(pattern, '*')) {
        while (!BeginsWithPiece(name, piece)) {
            if (!maySkip || name.empty()) return false;
            name.remove_prefix(1);
        }
        name.remove_prefix(piece.size());
        maySkip = true;
    }
    return true;
}

// Names that differ only in case are put in byte order, "README" before "readme", so the result
// does not hang on the order in which the system lists them.
bool ComesBefore(const std::string& a, const std::string& b) {
    const int order = StrICmpSafe(a, b);
    return order != 0 ? order < 0 : a < b;
}

bool IsWantedFile(std::string_view entry, std::string_view namePrefix, std::string_view extensions) {
    return !IsFolderPath(entry) && StartsWithNoCase(entry, namePrefix) &&
           (extensions.empty() || ExtCmp(entry, extensions));
}

bool IsRealFolder(const std::string& path) {
    // Without the link check, a link to a parent folder would send the recursive walks round in
    // circles.
    return IsFolderPath(path) && !IsLink(path);
}

}  // namespace

std::vector<std::string> ListDir(std::string_view pathPrefix, size_t limit) {
    const std::string native = NativePath(pathPrefix);
    const std::string_view folder = GetFolderPart(native);
    const std::string_view pattern = GetFileName(native);

    std::vector<std::string> names;
    for (platform::FolderEntry& entry : platform::ListFolder(folder.empty() ? "." : ResolvePath(folder))) {
        // No path of ours can reach a name with a backslash in it, and joining one could lead anywhere.
        if (NativePath(entry.name) != entry.name || !BeginsWithPattern(entry.name, pattern)) continue;
        names.push_back(entry.isFolder ? WithTrailingSep(entry.name) : std::move(entry.name));
    }
    std::ranges::sort(names, ComesBefore);
    // Cut only after sorting, so a limit keeps the first names in order and not whichever the
    // system gave first.
    if (limit != 0 && names.size() > limit) names.resize(limit);
    return names;
}

const std::vector<std::string>& ListDirEx(std::string_view pathPrefix, ListingCache& cache) {
    // The key is the text as given, so two spellings of one folder are listed separately. The
    // returned reference stays good while the map grows, but not once its entry is erased or the
    // cache is cleared.
    const auto [listing, isNew] = cache.try_emplace(std::string(pathPrefix));
    if (isNew) listing->second = ListDir(pathPrefix);
    return listing->second;
}

std::string FindFileInTree(std::string_view folder, std::string_view namePrefix, std::string_view extensions) {
    const std::vector<std::string> entries = ListDir(WithTrailingSep(folder));
    for (const std::string& entry : entries) {
        // IsWantedFile lets every file through when the list of extensions is empty, so ExtCmp is
        // asked again here and has the last word.
        if (IsWantedFile(entry, namePrefix, extensions) && ExtCmp(entry, extensions)) return AddPath(folder, entry);
    }
    for (const std::string& entry : entries) {
        const std::string path = AddPath(folder, entry);
        if (!IsRealFolder(path)) continue;
        if (std::string found = FindFileInTree(path, namePrefix, extensions); !found.empty()) return found;
    }
    return {};
}

void WalkFileTree::Walk(std::string_view rootFolder, std::string_view namePrefix, std::string_view extensions) {
    root = WithTrailingSep(rootFolder);
    // WalkFolder gets the member itself by reference, so it must not change before the walk ends.
    // Every path visited begins with it, separator included.
    WalkFolder(root, namePrefix, extensions);
    root.clear();
}

void WalkFileTree::WalkFolder(const std::string& folder, std::string_view namePrefix, std::string_view extensions) {
    // The listing is complete before the first visit, so files that VisitFile adds to this folder
    // are not visited in this walk.
    const std::vector<std::string> entries = ListDir(folder);
    for (const std::string& entry : entries) {
        if (IsWantedFile(entry, namePrefix, extensions)) VisitFile(folder + entry);
    }
    for (const std::string& entry : entries) {
        if (const std::string path = folder + entry; IsRealFolder(path)) WalkFolder(path, namePrefix, extensions);
    }
}

void KeepNewestFiles(const std::string& folder, const std::string& newest, NewestFilesBound bound) {
    KeepNewestFiles(std::span(&folder, 1), newest, bound);
}

void KeepNewestFiles(std::span<const std::string> folders, const std::string& newest, NewestFilesBound bound) {
    std::vector<KeptFile> files;
    for (const std::string& folder : folders) std::ranges::move(PlainFilesIn(folder), std::back_inserter(files));
    std::ranges::sort(files, [](const KeptFile& a, const KeptFile& b) {
        if (a.modTime != b.modTime) return a.modTime > b.modTime;
        return a.modNanoseconds > b.modNanoseconds;
    });
    // Moves the file just written to the front and keeps the others newest first. It is matched by
    // exact path, so it must be spelled as the folder, one "/" and the name.
    std::ranges::stable_partition(files, [&](const KeptFile& file) { return file.path == newest; });
    size_t count = 0;
    uint64_t bytes = 0;
    for (const KeptFile& file : files) {
        ++count;
        bytes += file.size;
        // Removed files stay in the totals, so once one does not fit, all older ones go too. With
        // a bound of 100 bytes and sizes 60, 50 and 10, the totals are 60, 110 and 120, and only
        // the first is kept.
        const bool fits = file.path == newest || (count <= bound.files && bytes <= bound.bytes);
        if (!fits) platform::RemoveFile(file.path);
    }
}

}  // namespace orvak
