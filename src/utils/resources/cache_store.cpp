#include "utils/resources/cache_store.h"

#include <utility>

#include "platform/error_text.h"
#include "platform/files/file_faults.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/file_locks.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/files/streams.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr int kMaxSiblingNumber = 100;

bool CopyWholeFile(std::FILE* destination, std::FILE* source) {
    return CopyFileData(destination, source, 0, 0, FileSize(source)) && platform::FlushStream(destination) == 0;
}

void ReportLockedUp(const char* name) {
    InternalBugPrinter("The file %s is locked up!\n", name);
}

}  // namespace

std::string UniqueSiblingName(std::string_view path) {
    const std::string_view extension = GetFileExt(path);
    path.remove_suffix(extension.size());
    for (int number = 1; number <= kMaxSiblingNumber; ++number) {
        std::string sibling = StrCat(path, ".", std::to_string(number), extension);
        if (!IsFile(sibling)) return sibling;
    }
    return GetTempRscFile();
}

CacheStore::Writing::Writing(CacheStore& store, bool fallBack)
    : store(store), granted(store.OpenFile(true) && store.LockForWrite(fallBack)) {
    ++store.writeDepth;
}

CacheStore::Writing::~Writing() {
    if (--store.writeDepth == 0 && !store.flags.Has(CacheFlag::kBatch)) store.ReleaseWrite();
}

void CacheStore::BindName(std::string_view fileName, CacheFlags openFlags) {
    flags = openFlags;
    if (!flags.Has(CacheFlag::kNoFile)) name = ExpandFileName(fileName);
}

void CacheStore::BindStream(std::FILE* file, CacheFlags openFlags, uint32_t length, uint32_t start) {
    flags = openFlags;
    stream = file;
    regionLength = length;
    regionStart = start;
}

void CacheStore::Close() {
    CloseStream();
    if (temporary && !name.empty()) RemoveFile(name);
    name.clear();
    flags = {};
    temporary = false;
}

bool CacheStore::LoadBlocks() {
    // A writer killed in the middle of an entry leaves the file cut short in its last block, or an entry whose length
    // was never settled; the entries before it are sound.
    const bool loaded = flags.Has(CacheFlag::kRegion) ? blocks.LoadRegion(stream, regionLength, regionStart)
                                                      : blocks.Load(stream, FileMemory::LastBlock::kMayBeUnfinished);
    blocks.SetExclusive(flags.Has(CacheFlag::kHoldsExclusiveLock));
    return loaded;
}

void CacheStore::ForgetBlocks() {
    blocks.Clear();
    refused = false;
}

void CacheStore::EndBatch() {
    flags.Clear(CacheFlag::kBatch);
    ReleaseWrite();
}

bool CacheStore::OpenFile(bool forWrite) {
    if (!stream && !OpenAndShare(forWrite)) return false;
    if (blocks.Stream() == nullptr) refused = !LoadBlocks() && !RecoverFromFailedLoad();
    return !refused;
}

bool CacheStore::OpenAndShare(bool forWrite) {
    if (name.empty()) {
        if (!forWrite) return false;
        UseTemporaryName();
    }
    UniqueFile file = orvak::OpenFile(name, "r+b");
    const bool isMissing = !file && platform::FailedAsMissing();
    // Created only if missing: emptying a file that another process has just made would lose its entries.
    if (isMissing && forWrite && orvak::OpenFile(name, "ab")) file = orvak::OpenFile(name, "r+b");
    // A file installed where it may not be changed still has its entries to give.
    if (!file && !isMissing && !forWrite) {
        file = orvak::OpenFile(name, "rb");
        readOnly = file != nullptr;
    }
    if (!file) {
        if (forWrite) ReportCannotOpen();
        return false;
    }
    stream = file.release();
    // Where the file may not be changed the lock's companion often cannot be made either. Read as it stands, it is
    // no less sound than a copy made of it would be.
    return LockShared() || readOnly || FallBackAtOpening();
}

void CacheStore::ReportCannotOpen() const {
    InternalBugPrinter("Could not open cache file: %s\n", DisplayName());
}

bool CacheStore::FallBackAtOpening() {
    if (flags.Has(CacheFlag::kStartEmptyWhenLocked)) {
        InternalDebugPrinter("Using temporary cache file for %s\n", DisplayName());
        CloseStream();
        UseTemporaryName();
        return false;
    }
    if (flags.Has(CacheFlag::kCopyWhenLocked) && MakeTempCopy()) return true;
    ReportLockedUp(DisplayName());
    CloseStream();
    return false;
}

bool CacheStore::RecoverFromFailedLoad() {
    InternalBugPrinter("Failed to load %s\n", DisplayName());
    if (!flags.Has(CacheFlag::kWipeWhenCorrupt) || flags.Has(CacheFlag::kRegion)) {
        SaveCorruptFile();
        flags.Set(CacheFlag::kCorrupt);
        return false;
    }
    // A file that another process is using cannot be wiped; the blocks before the damage have to do.
    return LockExclusive() ? Obliterate() : LockShared();
}

void CacheStore::SaveCorruptFile() {
    platform::ReplacementFile copy = BeginReplacingFile("buggy.rsc");
    if (!copy.Stream()) return;
    InternalBugPrinter("Copying corrupt data to buggy.rsc.  Please contact ORVAK Support at http://%s/.\n",
                       kDefaultSupportHost);
    static_cast<void>(CopyWholeFile(copy.Stream(), stream) && copy.Commit());
}

bool CacheStore::Obliterate() {
    const bool emptied = TruncateFile(stream, 0);
    const bool stillLocked = flags.Has(CacheFlag::kHoldsExclusiveLock) || LockShared();
    if (!emptied) {
        InternalBugPrinter("Failed to obliterate %s\n", DisplayName());
        return false;
    }
    InternalBugPrinter("Obliterated %s\n", DisplayName());
    if (stillLocked && LoadBlocks()) return true;
    InternalBugPrinter("Uh oh ... obliteration failed!\n");
    flags.Set(CacheFlag::kCorrupt);
    return false;
}

bool CacheStore::LockForWrite(bool fallBack) {
    // A file that may only be read is as good as locked by another.
    if (readOnly || !LockExclusive()) {
        // The attempt cost the shared lock, which keeps the file still while it is read or copied.
        const bool isShared = LockShared();
        const bool movedToCopy = fallBack && flags.Has(CacheFlag::kCopyWhenLocked) && MakeTempCopy() && LockExclusive();
        if (!movedToCopy) {
            if (fallBack) readOnly ? ReportCannotOpen() : ReportLockedUp(DisplayName());
            // A file that nobody here may change can be read on without the lock.
            if (!isShared && !readOnly) CloseStream();
            return false;
        }
    }
    flags.Set(CacheFlag::kHoldsExclusiveLock);
    blocks.SetExclusive(true);
    return true;
}

void CacheStore::ReleaseWrite() {
    if (!flags.Has(CacheFlag::kHoldsExclusiveLock)) return;
    flags.Clear(CacheFlag::kHoldsExclusiveLock);
    blocks.SetExclusive(false);
    platform::FlushStream(stream);
    if (!LockShared()) CloseStream();
}

bool CacheStore::MakeTempCopy() {
    const bool keep = flags.Has(CacheFlag::kKeepCopyBeside);
    std::string copyName = keep ? UniqueSiblingName(name) : GetTempRscFile();
    UniqueFile copy = orvak::OpenFile(copyName, "w+bx");
    if (!copy) return false;
    InternalDebugPrinter("Making temporary copy of %s\n", DisplayName());
    if (!CopyWholeFile(copy.get(), stream)) {
        RemoveFile(copyName);
        return false;
    }

    FileMemory index = std::move(blocks);
    CloseStream();
    stream = copy.release();
    readOnly = false;
    name = std::move(copyName);
    temporary = !keep;
    if (index.Stream()) index.MoveToCopy(stream);
    blocks = std::move(index);
    return LockShared();
}

void CacheStore::UseTemporaryName() {
    name = GetTempRscFile();
    temporary = true;
}

/// The next operation opens the file again.
void CacheStore::CloseStream() {
    ForgetBlocks();
    flags.Clear(CacheFlag::kHoldsExclusiveLock);
    readOnly = false;
    std::FILE* const file = std::exchange(stream, nullptr);
    if (!file || (flags.Has(CacheFlag::kCallersStream) && name.empty())) return;
    UnlockFile(file);
    std::fclose(file);
}

bool CacheStore::LockShared() {
    return name.empty() || LockFileShared(stream, name);
}

bool CacheStore::LockExclusive() {
    return name.empty() || LockFileExclusive(stream, name);
}

}  // namespace orvak
