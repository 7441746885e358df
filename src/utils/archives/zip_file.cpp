// Opening, writing and listing an archive.

#include "utils/archives/zip_file.h"

#include <algorithm>
#include <utility>

#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr uint32_t kReadOnlyAttribute = 0x01;
constexpr uint32_t kFolderAttribute = 0x10;

uint32_t ZipFileAttributes(const FileInfo& info) {
    return info.mode << 16 | (info.IsFolder() ? kFolderAttribute : 0) | (info.IsReadOnly() ? kReadOnlyAttribute : 0);
}

size_t PathDepth(std::string_view path) {
    return std::ranges::count_if(path, IsPathSep);
}

bool IsBetterMatch(std::string_view candidate, std::string_view best) {
    if (best.empty() || PathDepth(candidate) < PathDepth(best)) return true;
    return PathDepth(candidate) == PathDepth(best) && FileNameMatchesFolder(candidate);
}

}  // namespace

bool ZipFile::Open(std::string_view archivePath) {
    Close();
    archiveName = GetRealPath(archivePath);
    return OpenReader();
}

bool ZipFile::OpenFp(std::FILE* archiveStream) {
    Close();
    stream = archiveStream;
    return OpenReader();
}

bool ZipFile::OpenFp(UniqueFile archiveStream) {
    const bool opened = OpenFp(archiveStream.get());
    ownedStream = std::move(archiveStream);
    return opened;
}

bool ZipFile::CloseHandles() {
    const bool completed = !writer || writer->Finish();
    writer.reset();
    reader.reset();
    extraction.reset();
    if (!archiveName.empty()) {
        ownedStream.reset();
        stream = nullptr;
    }
    return completed;
}

void ZipFile::Close() {
    CloseHandles();
    archiveName.clear();
    ownedStream.reset();
    stream = nullptr;
    prefixLength = 0;
}

bool ZipFile::OpenReader() {
    if (reader) return true;
    if (!CloseHandles()) return false;
    if (!archiveName.empty()) {
        ownedStream = OpenFile(archiveName, "rb");
        stream = ownedStream.get();
    }
    reader = ZipReader::Open(stream);
    return reader.has_value();
}

bool ZipFile::OpenWrite() {
    return writer || Create();
}

bool ZipFile::Create() {
    CloseHandles();
    if (!archiveName.empty()) {
        ownedStream = OpenFile(archiveName, "w+b");
        stream = ownedStream.get();
    }
    writer = ZipWriter::Create(stream);
    return writer.has_value();
}

bool ZipFile::AddPath(std::string_view path, std::string_view nameInArchive) {
    const std::string name = NativePath(nameInArchive.empty() ? path : nameInArchive);
    return IsFile(path) && OpenWrite() && AddEntry(std::string(path), std::string(StripDriveAndRoot(name)));
}

bool ZipFile::AddEntry(const std::string& path, const std::string& name) {
    const std::optional<FileInfo> info = FileStat(path);
    if (!info) return false;
    const ZipEntryInfo entry{.name = info->IsFolder() ? WithTrailingSep(name) : name,
                             .date = platform::ToLocal(info->modTime).value_or(platform::LocalDate()),
                             .isText = !info->IsFolder() && ExtCmp(path, textExtensions),
                             .externalAttributes = ZipFileAttributes(*info)};
    if (info->IsFolder()) {
        if (!writer->Add(entry, nullptr, 0)) return false;
        for (const std::string& item : ListDir(WithTrailingSep(path))) {
            const std::string itemPath = orvak::AddPath(path, item);
            // A link could lead out of the folder, and either could make the archive grow without end; a named pipe or
            // a device could wait for good, or never end.
            if (IsLink(itemPath) || !IsDataFileOrFolder(itemPath) || GetRealPath(itemPath) == archiveName) continue;
            if (!AddEntry(itemPath, entry.name + item)) return false;
        }
    } else {
        const UniqueFile contents = OpenFile(path, "rb");
        if (!contents || !writer->Add(entry, contents.get(), info->size)) return false;
    }
    OnFileAdded(path, entry.name);
    return true;
}

bool ZipFile::GoToFirst() {
    if (IsAbsent()) return true;
    return OpenReader() && reader->GoToFirst();
}

bool ZipFile::GoToNext() {
    return reader && reader->GoToNext();
}

std::optional<std::string> ZipFile::GetCurrentName() const {
    const std::optional<ZipEntryInfo> entry = reader ? reader->CurrentEntry() : std::nullopt;
    return entry ? std::optional(NativePath(entry->name)) : std::nullopt;
}

std::optional<std::vector<std::string>> ZipFile::EntryNames() {
    if (!GoToFirst()) return std::nullopt;
    std::vector<std::string> names;
    while (names.size() < EntryCount()) {
        std::optional<std::string> name = names.empty() || GoToNext() ? GetCurrentName() : std::nullopt;
        if (!name) return std::nullopt;
        names.push_back(std::move(*name));
    }
    return GoToFirst() ? std::optional(std::move(names)) : std::nullopt;
}

std::string ZipFile::FindEntry(std::string_view namePrefix, std::string_view extensions) {
    std::string best;
    for (const std::string& fullName : EntryNames().value_or(std::vector<std::string>())) {
        const std::string name = WithoutPrefix(fullName);
        const bool isCandidate =
            StartsWithNoCase(GetFileName(name), namePrefix) && ExtCmp(GetFileName(name), extensions);
        if (isCandidate && IsBetterMatch(name, best)) best = name;
    }
    return best;
}

bool ZipFile::SetCommonPrefix(std::string_view prefix) {
    const std::string wanted = NativePath(prefix);
    const std::optional<std::vector<std::string>> names = EntryNames();
    if (!names ||
        !std::ranges::all_of(*names, [&](const std::string& name) { return StartsWithNoCase(name, wanted); })) {
        return false;
    }
    prefixLength = wanted.size();
    return true;
}

bool ZipFile::IsAbsent() const {
    return !stream && !IsFile(archiveName);
}

std::string ZipFile::WithoutPrefix(const std::string& name) const {
    return name.substr(std::min(prefixLength, name.size()));
}

}  // namespace orvak
