#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "utils/containers/flags.h"
#include "utils/resources/file_memory.h"

namespace orvak {

enum class CacheFlag : uint32_t {
    kWipeWhenCorrupt = 0x1,       ///< Empty a file that fails to load, rather than saving it as "buggy.rsc".
    kCopyWhenLocked = 0x2,        ///< When another process is in the way, go on with a private copy.
    kStartEmptyWhenLocked = 0x4,  ///< When it is in the way at opening, go on with a private empty file.
    kBatch = 0x8,                 ///< Keep the exclusive lock between writes.
    kHoldsExclusiveLock = 0x10,   ///< State.
    kNoFile = 0x40,               ///< Ignore the name, and make a temporary file when one is needed.
    kRegion = 0x80,               ///< The blocks fill only part of the stream.
    kCallersStream = 0x100,       ///< Closing the cache leaves the stream open.
    kCorrupt = 0x200,             ///< State: damage was met while loading.
    kKeepCopyBeside = 0x400,      ///< A private copy gets a numbered name beside the file, and is kept.
    kEncipher = 0x800,            ///< Entries of enciphered types are stored enciphered.
};

using CacheFlags = Flags<CacheFlag>;

/// The first unused one of "name.1.ext" to "name.100.ext", else an unused name in the user's cache folder.
std::string UniqueSiblingName(std::string_view path);

/// The file under a `Cache`: its stream, its blocks, and the locks that keep processes apart. The shared lock is held
/// while the file is open and the exclusive one during a write. A stream without a name is not locked at all.
class CacheStore {
public:
    /// The right to write, held for a scope. Scopes may nest.
    class [[nodiscard]] Writing {
    public:
        /// Without `fallBack` a refused lock fails quietly instead of leading to a private copy.
        explicit Writing(CacheStore& store, bool fallBack = true);
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

        explicit operator bool() const { return granted; }

    private:
        CacheStore& store;
        bool granted;
    };

    CacheStore() = default;
    CacheStore(const CacheStore&) = delete;
    CacheStore& operator=(const CacheStore&) = delete;

    void BindName(std::string_view fileName, CacheFlags openFlags);
    void BindStream(std::FILE* file, CacheFlags openFlags, uint32_t length = 0, uint32_t start = 0);
    void Close();

    /// Opens the file and loads its blocks, unless that is done. False when it is missing, locked or damaged.
    [[nodiscard]] bool OpenForReading() { return OpenFile(false); }
    /// Indexes the open file again.
    [[nodiscard]] bool LoadBlocks();
    /// Has the next use of the file index it again.
    void ForgetBlocks();
    void EndBatch();

    bool IsBound() const { return !name.empty() || stream != nullptr; }
    const std::string& Name() const { return name; }
    const char* DisplayName() const { return name.empty() ? "temporary cache" : name.c_str(); }
    std::FILE* Stream() const { return stream; }
    bool IsReadOnly() const { return readOnly; }

    CacheFlags flags;
    bool temporary = false;
    FileMemory blocks;

private:
    bool OpenFile(bool forWrite);
    bool OpenAndShare(bool forWrite);
    bool FallBackAtOpening();
    bool RecoverFromFailedLoad();
    void SaveCorruptFile();
    bool Obliterate();
    bool LockForWrite(bool fallBack);
    void ReleaseWrite();
    void ReportCannotOpen() const;
    bool MakeTempCopy();
    void UseTemporaryName();
    void CloseStream();
    bool LockShared();
    bool LockExclusive();

    std::string name;
    std::FILE* stream = nullptr;
    uint32_t regionLength = 0;
    uint32_t regionStart = 0;
    bool refused = false;   ///< The file is damaged, and was left as it is.
    bool readOnly = false;  ///< The file may be read but not written.
    int writeDepth = 0;
};

}  // namespace orvak
