/*
 * Turns file names from the source into resource values. A name is first looked up among those
 * already resolved; a new one is checked, searched for on disk and entered in the resource file's
 * cache under the name as written. When the disk has no such file, the cache is asked for an entry
 * that it already holds. The outcome, good or bad, is remembered for the name and its referring
 * file together.
 */
#include "builder/database/resource_files.h"

#include <algorithm>

#include "builder/diagnostics/diagnostics.h"
#include "platform/files/file_system.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kMaxStaleWarnings = 5;

/// A project may only pack what lies below the folders that are searched, which rules out the home folder too.
bool IsSafeRelativePath(std::string_view name) {
    // The form tested is the one that the search uses. Whole path parts are compared, so `a/../b`
    // is refused while `a..b/c` passes; a colon in second place means a drive letter, as in `c:x`.
    const std::string path = NativePath(name);
    const bool isRooted = path.starts_with('/') || path.starts_with("~/") || CharAt(path, 1) == ':';
    return !path.empty() && !isRooted && std::ranges::count(SplitText(path, '/'), "..") == 0;
}

// A folder of the same name does not count, so the search goes on past it.
bool IsPlainFile(const std::string& path) {
    const std::optional<FileInfo> info = platform::Stat(path);
    return info && info->kind == platform::FileKind::kFile;
}

}  // namespace

ResolvedResource ResourceFiles::Resolve(std::string_view name, FileIndex referringFile) {
    const auto [entry, isNew] = resolved.try_emplace({std::string(name), referringFile});
    // Only the value is kept, so a repeated name gets no message. A failed name stays null and is
    // not searched for again, even if the file turns up later.
    if (!isNew) return {entry->second};
    const ResolvedResource resource = Pack(name, referringFile);
    entry->second = resource.value;
    return resource;
}

ResolvedResource ResourceFiles::Pack(std::string_view name, FileIndex referringFile) {
    if (!IsSafeRelativePath(name)) return {.message = "invalid file"};

    const std::optional<std::string> path = FindSourceFile(name, referringFile);
    const RscType type = GetRscTypeByExt(name);
    Cache& cache = table.MainCache();
    // With no file on disk, the name stands in for the path and `kLookUpOnly` for the time.
    const std::optional<uint32_t> crc =
        path ? cache.AddFileByName(*path, name, type, static_cast<int32_t>(FileModTime(*path)), FileSize(*path))
             : cache.AddFileByName(name, name, type, Cache::kLookUpOnly, 0);
    const RscId id = crc ? table.GetId(CacheFile{*crc, type}) : kNoRscId;
    // A file that is there is not said to be missing when the resource file refuses it.
    if (id == kNoRscId && path) return {.message = "cannot add file to the resource file", .isRefused = true};
    if (id == kNoRscId) return {.message = "cannot find file"};

    ResolvedResource resource{MakeRawValue(id, ValueTag::kResource)};
    if (path) {
        // Only files on disk are listed here. The others draw a warning until the shared count
        // reaches five, after which they are still packed, but silently.
        referencedFiles.push_back(*path);
    } else if (staleWarnings < kMaxStaleWarnings) {
        ++staleWarnings;
        resource.message = "file found only in .rsc";
    }
    return resource;
}

std::optional<std::string> ResourceFiles::FindSourceFile(std::string_view name, FileIndex referringFile) {
    const std::string relative = NativePath(name);
    // The order decides which of several files of one name is taken: working folder, `folders` in
    // turn, then the folder of the referring file.
    std::vector<std::string> candidates{ExpandFileName(relative)};
    for (const std::string& folder : folders) candidates.push_back(AddPath(folder, relative));
    const std::string referrer = lexer.GetSourceFiles().RealPathOf(referringFile);
    if (!referrer.empty()) candidates.push_back(AddPath(GetFolderPart(referrer), relative));

    for (const std::string& candidate : candidates) {
        if (IsPlainFile(candidate)) return candidate;
    }
    // Letter case is corrected only after every candidate has failed as written, so an exact match
    // in the last folder beats a near match in the first. `listings` is shared by all searches of
    // this object.
    for (const std::string& candidate : candidates) {
        const std::string corrected = FixPathCase(candidate, 0, &listings);
        if (IsPlainFile(corrected)) return corrected;
    }
    return std::nullopt;
}

std::string_view ResourceFiles::NameOf(ResourceId id) {
    const CacheEntry* entry = table.GetEntry(id);
    return entry ? std::string_view(entry->name) : "";
}

RscType ResourceFiles::TypeOf(ResourceId id) {
    const CacheFile* file = table.GetFile(id);
    return file ? PlainRscType(file->type) : RscType::kNone;
}

std::vector<std::string> ListResourceFolders(const QXLexer& lexer) {
    std::vector<std::string> folders;
    // The number of folders found so far is the index of the next definition, so the loop ends at
    // the first index that has none.
    while (const auto folder = lexer.FindMacro(Symbol::kFileDir, folders.size())) {
        folders.push_back(ConvertSlashes(TrimSpace(*folder)));
    }
    return folders;
}

}  // namespace orvak::builder
