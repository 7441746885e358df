#include "server/links/web/web_files.h"

#include <ctime>
#include <utility>

#include "net/http/mime_types.h"
#include "server/links/web/web_request.h"
#include "utils/files/files.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

/// What a file is kept at: its bytes and room for its compressed form, which takes no more than a few bytes beyond
/// them.
size_t HeldBy(const WebFile& file) {
    return 2 * file.Data().size();
}

}  // namespace

bool WebFile::IsText() const {
    return contentType && StartsWithNoCase(contentType, "text/");
}

const std::string* WebFile::Packed() {
    if (!std::exchange(isPackedTried, true)) packed = GzipCompress(data);
    return packed ? &*packed : nullptr;
}

WebFile* WebFileCache::Find(const std::string& path, const std::string& shownName) {
    const std::optional<FileInfo> info = FileStat(path);
    if (!info || info->IsFolder()) return nullptr;
    const std::time_t now = std::time(nullptr);
    if (const auto known = entries.find(path); known != entries.end()) {
        Entry& entry = known->second;
        const bool isSame = entry.size == info->size && entry.inode == info->inode && entry.modTime == info->modTime &&
                            entry.modNanoseconds == info->modNanoseconds;
        // The system may tell the time of a change no finer than its clock's tick, so a file changed within the second
        // in which it was read, to the same size, may have changed after it: it is read again once that second is over.
        if (isSame && (entry.modTime < entry.readAt || now == entry.readAt)) return &entry.file;
        held -= HeldBy(entry.file);
        entries.erase(known);
    }
    std::optional<std::string> data = ReadWholeFile(path);
    if (!data) return nullptr;
    const char* type = GetMimeType(AsBytes(*data), RscType::kOther, shownName);
    Entry entry{.file = WebFile(std::move(*data), type),
                .size = info->size,
                .inode = info->inode,
                .modTime = info->modTime,
                .modNanoseconds = info->modNanoseconds,
                .readAt = now};
    return Hold(path, std::move(entry));
}

WebFile* WebFileCache::Hold(const std::string& path, Entry entry) {
    const size_t size = HeldBy(entry.file);
    if (2 * size > kMostHeld) {
        uncached = std::move(entry);
        return &uncached->file;
    }
    if (held + size > kMostHeld) {
        entries.clear();
        held = 0;
    }
    held += size;
    return &entries.insert_or_assign(path, std::move(entry)).first->second.file;
}

}  // namespace orvak::server
