#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "server/storage/savefiles/block_records.h"
#include "server/storage/savefiles/node_tree.h"
#include "utils/files/file_locks.h"
#include "utils/files/files.h"

namespace orvak::server {

/// One open file, shared by all the savefiles that name it: a tree of nodes in memory, and their records in a block
/// store. Each write reaches the system before it returns, and a record that moves is stored before the old one is
/// freed. Failures are reported as well as returned. Nothing here runs script code or raises a runtime error.
///
/// Against other processes it holds the shared lock, and from the first write until `Unlock` the exclusive one.
class SavefileFile {
public:
    enum class Lifespan : bool { kLasting, kTemporary };

    /// Makes a file that is missing, with its folders. Null on failure. No lock is taken yet and nothing is read.
    static std::shared_ptr<SavefileFile> Open(StringId name, std::string realPath, Lifespan lifespan);
    SavefileFile(const SavefileFile&) = delete;
    ~SavefileFile();

    StringId Name() const { return name->datum; }
    const char* NameText() const;
    const std::string& Path() const { return path; }
    std::FILE* Stream() const { return stream.get(); }

    /// Whoever is given a ticket calls `EndLockWait` when the callback comes, or when it cancels the request.
    LockRequest RequestLock(LockMode mode, float timeoutSeconds, LockCallback callback);
    // These two are false when not even the shared lock is left.
    bool EndLockWait(LockMode granted);
    [[nodiscard]] bool Unlock();
    bool IsLockedExclusively() const { return lock == LockMode::kExclusive; }

    /// Reads the file, unless that has been done, and repairs what it can. All that follows needs it.
    void Load();

    /// Such a file can be read as far as it was loaded, but not changed.
    bool IsCorrupt() const { return isCorrupt; }
    NodeTree& Tree() { return tree; }
    /// A change is stored with the next write.
    SavefileVersion& Version() { return version; }

    /// Null on failure.
    NodeData ReadData(SavefileNode& node);

    /// Takes the exclusive lock. False for a corrupt file. All that follows needs it. It may load the file anew, so
    /// look nodes up afterwards.
    [[nodiscard]] bool BeginChanges();

    /// Call it before a node's data is written anew: it gives the objects that the old data named, which are to be
    /// removed once the new data is on file. Until then the old data stays whole.
    [[nodiscard]] std::vector<NodeRef> TakeOldObjects(SavefileNode& node);
    void RemoveOldObjects(std::span<const NodeRef> objects);
    /// Both at once, for data that is written whole at once.
    void DiscardOldData(SavefileNode& node);
    /// The first `storedLength` bytes are the node's data as it is on file.
    [[nodiscard]] bool WriteData(SavefileNode& node, ByteView data, size_t storedLength = 0);
    /// Gives a record to a node that has none.
    [[nodiscard]] bool Store(SavefileNode& node);
    [[nodiscard]] bool Move(SavefileNode& node, SavefileNode& parent, StringId newName);
    /// With all below it, but for locked nodes, which are moved under the root. Removing the root empties the file.
    void Remove(SavefileNode& node);

private:
    /// A file that could not be read is not damaged: it is left as it is, and loaded again the next time.
    enum class Condition { kSound, kDamaged, kRefused, kUnreadable };

    SavefileFile(StringId name, std::string realPath, Lifespan lifespan);

    // savefile_file.cpp
    bool OpenStream();
    void CloseStream();
    void SetLock(LockMode mode);
    bool TakeSharedLock();
    bool TakeWriteLock();
    bool StoreVersion();
    bool StoreAncestors(const SavefileNode& node);
    bool WriteRecord(SavefileNode& node, ByteView data, size_t spareRoom = 0);
    bool AppendInPlace(SavefileNode& node, ByteView data);
    bool Rewrite(SavefileNode& node);
    bool Overwrite(uint32_t position, ByteView bytes);
    void Rescue(SavefileNode& locked);
    void RemoveLeaf(SavefileNode& leaf);

    // savefile_loading.cpp
    void Forget();
    Condition ReadBlocks(std::vector<NodeRecord>& records);
    bool ReadVersion(const FMemBlock& block);
    void RefuseUnreadable();
    void MendLinks(std::span<SavefileNode* const> relinked, std::span<const NodeRef> orphans, Condition condition);
    bool ExportOrphan(SavefileNode& orphan);
    bool Recover();
    bool BackUp(std::string_view text);

    OwnedValue name;
    std::string path;
    Lifespan lifespan;
    UniqueFile stream;
    FileMemory blocks;
    NodeTree tree;
    LockMode lock = LockMode::kNone;
    bool needsLoading = true;
    bool mayHaveWritten = false;  ///< Since it was opened: it is synced when it is closed.
    bool isCorrupt = false;

    SavefileVersion version;
    BlockPosition versionBlock = kNoBlock;
    std::vector<uint8_t> storedVersion;
};

}  // namespace orvak::server
