#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/clocks.h"

/// The archive library's reader and writer, on a stream that stays the caller's. `ZipFile` is built on them.
namespace orvak {

struct ZipEntryInfo {
    std::string name;
    platform::LocalDate date;
    bool isText = false;
    uint32_t externalAttributes = 0;
};

/// Stands at one entry at a time.
class ZipReader {
public:
    enum class Outcome { kDone, kCannotOpen, kCannotRead, kCannotWrite };

    /// An empty file is an archive without entries.
    static std::optional<ZipReader> Open(std::FILE* stream);

    uint32_t EntryCount() const { return entryCount; }
    [[nodiscard]] bool GoToFirst();
    [[nodiscard]] bool GoToNext();
    std::optional<ZipEntryInfo> CurrentEntry() const;
    /// Data that does not match its CRC counts as `kCannotRead`, though it has been written by then.
    [[nodiscard]] Outcome CopyCurrentEntry(std::FILE* output);

private:
    struct Closer {
        void operator()(void* archive) const;
    };

    std::unique_ptr<void, Closer> handle;
    uint32_t entryCount = 0;
};

class ZipWriter {
public:
    /// Empties the file.
    static std::optional<ZipWriter> Create(std::FILE* stream);

    /// Adds an entry with the first `size` bytes of `contents`.
    [[nodiscard]] bool Add(const ZipEntryInfo& entry, std::FILE* contents, uint64_t size);
    /// Writes the archive's directory. The destructor does so too, but cannot tell of a failure.
    [[nodiscard]] bool Finish();

private:
    struct Closer {
        void operator()(void* archive) const;
    };

    std::unique_ptr<void, Closer> handle;
};

}  // namespace orvak
