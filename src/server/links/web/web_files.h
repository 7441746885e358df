#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

// The browser client's own files, which the world's web server hands out from the web folder.

namespace orvak::server {

/// A file of the web folder as it was last read.
class WebFile {
public:
    WebFile(std::string data, const char* contentType) : data(std::move(data)), contentType(contentType) {}

    const std::string& Data() const { return data; }
    /// Null when none is known.
    const char* ContentType() const { return contentType; }
    bool IsText() const;
    /// The gzip form, made when first asked for; null when it cannot be made.
    const std::string* Packed();

private:
    std::string data;
    const char* contentType;
    bool isPackedTried = false;
    std::optional<std::string> packed;
};

/// Browsers ask for the client's files again and again, and a request may ask for a byte of one, so each file is read,
/// and compressed, only when it is new or has changed since. What is kept, with room for its compressed form, is
/// bounded by `kMostHeld`: a file that would take more than half of it is read for each request, and the others are
/// forgotten when it is full. World thread only.
class WebFileCache {
public:
    static constexpr size_t kMostHeld = size_t{64} << 20;

    /// `shownName` is the file's name as the headers give it, which its type may be told by. Null when the file is
    /// missing or cannot be read; the file lasts until the next call.
    WebFile* Find(const std::string& path, const std::string& shownName);

private:
    struct Entry {
        WebFile file;
        uint64_t size = 0;
        uint64_t inode = 0;
        int64_t modTime = 0;
        uint32_t modNanoseconds = 0;
        int64_t readAt = 0;
    };

    WebFile* Hold(const std::string& path, Entry entry);

    std::unordered_map<std::string, Entry> entries;
    size_t held = 0;
    std::optional<Entry> uncached;  ///< The last file too large to keep.
};

}  // namespace orvak::server
