/*
 * Keeps a tree of nodes in memory in step with their records in one file, under a lock that other
 * processes respect. A change starts with BeginChanges, which loads the tree and takes the
 * exclusive lock; what writes afterwards relies on both. WriteData and Move store the version
 * record first, then ancestors that have no record, then the node itself, in place if it fits and
 * otherwise in a new block. SetLock ties the lock to the rest of the state: once no lock is held,
 * the tree counts as out of date and the next Load reads it again.
 */
#include "server/storage/savefiles/savefile_file.h"

#include <cerrno>
#include <ranges>
#include <utility>

#include "platform/files/file_faults.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/file_errors.h"
#include "utils/bytes/byte_writer.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/streams.h"
#include "utils/strings/format.h"

namespace orvak::server {

std::shared_ptr<SavefileFile> SavefileFile::Open(StringId name, std::string realPath, Lifespan lifespan) {
    std::shared_ptr<SavefileFile> file(new SavefileFile(name, std::move(realPath), lifespan));
    return file->OpenStream() ? file : nullptr;
}

SavefileFile::SavefileFile(StringId name, std::string realPath, Lifespan lifespan)
    : name(MakeStringValue(name)), path(std::move(realPath)), lifespan(lifespan) {}

SavefileFile::~SavefileFile() {
    CloseStream();
    if (lifespan == Lifespan::kTemporary) RemoveFile(path);
}

const char* SavefileFile::NameText() const {
    return StringText(Name()).data();
}

bool SavefileFile::OpenStream() {
    // Opening to append makes the file, and cannot empty one that another process has just made.
    if (!IsFile(path) && CreatePathTo(path)) OpenFile(path, "ab");
    // Records are overwritten at their own positions, which append mode does not allow, as it
    // sends each write to the end. This mode needs an existing file, so a creation that failed
    // above shows here as a null stream.
    stream = OpenFile(path, "r+b");
    return stream || ReportSavefileError(StrFormat("failed to open file %s: errno %d", path.c_str(), errno));
}

void SavefileFile::CloseStream() {
    // Without the sync, a power cut soon after could leave the file empty, or holding blocks that were never written.
    if (std::exchange(mayHaveWritten, false) && stream && !platform::SyncStream(Stream())) {
        ReportSavefileError(StrFormat("error syncing savefile %s", path.c_str()), Stream());
    }
    // The stream must still be open to be unlocked, so it goes last. SetLock marks the tree for
    // loading, which makes Recover read the new file after it has opened the same path again.
    UnlockFile(Stream());
    SetLock(LockMode::kNone);
    blocks.Clear();
    stream.reset();
}

// Records what the system has already granted or dropped, and takes no lock itself. A step down to
// the shared lock leaves the tree valid and mayHaveWritten set, so the sync in CloseStream still
// happens.
void SavefileFile::SetLock(LockMode mode) {
    lock = mode;
    mayHaveWritten |= mode == LockMode::kExclusive;
    blocks.SetExclusive(IsLockedExclusively());
    if (mode == LockMode::kNone) needsLoading = true;
}

bool SavefileFile::TakeSharedLock() {
    SetLock(stream && LockFileShared(Stream(), path) ? LockMode::kShared : LockMode::kNone);
    return lock != LockMode::kNone;
}

bool SavefileFile::TakeWriteLock() {
    if (IsLockedExclusively()) return true;
    if (stream && LockFileExclusive(Stream(), path)) {
        SetLock(LockMode::kExclusive);
        return true;
    }
    InternalBugPrinter("Cannot write to '%s': file is in use\n", NameText());
    if (!TakeSharedLock()) InternalBugPrinter("Unexpected failure to retain read lock\n");
    return false;
}

LockRequest SavefileFile::RequestLock(LockMode mode, float timeoutSeconds, LockCallback callback) {
    if (!stream) return {};
    const LockRequest request = RequestFileLock(Stream(), path, mode, timeoutSeconds, std::move(callback));
    if (request.held) {
        SetLock(mode);
    } else {
        TakeSharedLock();
    }
    return request;
}

bool SavefileFile::EndLockWait(LockMode granted) {
    // Each try let go of the shared lock for a moment, in which another process may have written.
    needsLoading = true;
    if (granted == LockMode::kNone) return TakeSharedLock();
    SetLock(granted);
    return true;
}

bool SavefileFile::Unlock() {
    return !IsLockedExclusively() || TakeSharedLock();
}

// The node holds the bytes only weakly: readers at the same time share one buffer, and the last of
// them frees it. A length of zero gives an empty buffer without a read, so null means failure and
// nothing else, which Rewrite relies on.
NodeData SavefileFile::ReadData(SavefileNode& node) {
    if (NodeData shared = node.sharedData.lock()) return shared;
    auto data = std::make_shared<std::vector<uint8_t>>(node.place.dataLength);
    if (!data->empty() && (!stream || !ReadAt(Stream(), node.place.dataPosition, *data))) {
        ReportSavefileError("error opening file buffer", Stream());
        return nullptr;
    }
    ScrambleNodeData(*data);
    node.sharedData = data;
    return data;
}

// The first Load settles whether the file is corrupt before the exclusive lock is asked for. The
// second returns at once unless the first could not get or keep its lock; then it reads the file
// under the lock just taken.
bool SavefileFile::BeginChanges() {
    Load();
    if (isCorrupt || !TakeWriteLock()) return false;
    Load();
    return !isCorrupt;
}

std::vector<NodeRef> SavefileFile::TakeOldObjects(SavefileNode& node) {
    ++node.generation;
    std::vector<NodeRef> hidden;
    if (node.place.block == kNoBlock) return hidden;
    for (const auto& [childName, child] : node.children) {
        if (child->IsHidden()) hidden.push_back(child->shared_from_this());
    }
    return hidden;
}

/// Script code may have moved or removed some of them in the meantime.
void SavefileFile::RemoveOldObjects(std::span<const NodeRef> objects) {
    for (const NodeRef& object : objects) {
        if (tree.Has(*object) && object->IsHidden()) Remove(*object);
    }
}

void SavefileFile::DiscardOldData(SavefileNode& node) {
    RemoveOldObjects(TakeOldObjects(node));
}

bool SavefileFile::WriteData(SavefileNode& node, ByteView data, size_t storedLength) {
    if (!StoreVersion() || !StoreAncestors(node)) return false;
    ++node.revision;
    node.sharedData.reset();
    if (storedLength == 0) return WriteRecord(node, data);

    // Data that is being added to gets room to grow, or a long run of values would be copied once for each.
    const std::optional<FMemBlock> block = blocks.FindBlock(node.place.block);
    // With data at position 520 in a block that ends at 1000 there is room for 480 bytes: 300 are
    // appended in place, while 500 go to a new block with 250 spare bytes behind them. The value
    // of storedLength only picks this route; AppendInPlace goes by the length in the node's place.
    const bool fits = block && data.size() <= block->End() - node.place.dataPosition;
    return fits ? AppendInPlace(node, data) : WriteRecord(node, data, data.size() / 2);
}

bool SavefileFile::Store(SavefileNode& node) {
    return node.place.block != kNoBlock || WriteData(node, {});
}

bool SavefileFile::Move(SavefileNode& node, SavefileNode& parent, StringId newName) {
    tree.Move(node, parent, newName);
    return Rewrite(node);
}

bool SavefileFile::Rewrite(SavefileNode& node) {
    const NodeData data = ReadData(node);
    return data && StoreVersion() && StoreAncestors(node) && WriteRecord(node, *data);
}

/// Children go first, so that a removal which is cut short leaves no orphans.
void SavefileFile::Remove(SavefileNode& top) {
    if (top.isLocked) return Rescue(top);
    // A walk without recursion, so a deep tree costs no stack. With a and b under the top and x
    // under a, it goes down to x, removes x, then a, then b, and last the top.
    for (SavefileNode* node = &top; node;) {
        if (node->children.empty()) {
            // The next node is picked before the call, because the leaf may be gone once
            // RemoveLeaf has dropped it from the tree.
            RemoveLeaf(*std::exchange(node, node == &top ? nullptr : node->parent.get()));
        } else if (SavefileNode* child = node->children.begin()->second; !child->isLocked) {
            node = child;
        } else if (&top != &tree.Root()) {
            Rescue(*child);
        } else {
            // Moving a locked child under the root would leave it among the root's children, and
            // the loop would meet it again without end. When the root itself is emptied, the lock
            // is lifted instead and the child is removed in a later round.
            child->isLocked = false;
        }
    }
}

void SavefileFile::Rescue(SavefileNode& locked) {
    InternalBugPrinter("Removal of locked savefile path '%s'\n", NodePathText(locked).c_str());
    tree.Move(locked, tree.Root(), locked.Name());
    if (locked.place.block != kNoBlock) Rewrite(locked);
}

void SavefileFile::RemoveLeaf(SavefileNode& leaf) {
    blocks.Free(std::exchange(leaf.place, {}).block);
    // Flushing after each leaf passes the removals to the system in the order in which they are
    // made, children ahead of their parent.
    platform::FlushStream(Stream());
    leaf.sharedData.reset();
    ++leaf.revision;
    ++leaf.generation;
    if (&leaf != &tree.Root()) tree.Drop(leaf);
}

bool SavefileFile::StoreVersion() {
    if (version.format == 0) return true;
    std::vector<uint8_t> record = version.Encode();
    if (record == storedVersion) return true;

    bool isStored = versionBlock != kNoBlock && Overwrite(versionBlock, record);
    // It is known by its place and its size, so it must not go into a block that was left free.
    if (versionBlock == kNoBlock && TruncateFile(Stream(), 0) && blocks.Load(Stream())) {
        blocks.SetExclusive(true);
        versionBlock = blocks.Store(record);
        isStored = versionBlock != kNoBlock;
    }
    if (!isStored) return ReportSavefileError("error writing savefile version", Stream());
    storedVersion = std::move(record);
    return true;
}

// Stops at the first ancestor that has a record, on the rule that all above it have one too. If b
// lies under a, and neither is stored, the list is b, a and they are written as a, b, so that the
// rule holds even when a write fails midway.
bool SavefileFile::StoreAncestors(const SavefileNode& node) {
    std::vector<SavefileNode*> unstored;
    for (SavefileNode* above = node.parent.get(); above && above->place.block == kNoBlock;
         above = above->parent.get()) {
        unstored.push_back(above);
    }
    for (SavefileNode* ancestor : unstored | std::views::reverse) {
        if (!WriteRecord(*ancestor, {})) return false;
    }
    return true;
}

bool SavefileFile::WriteRecord(SavefileNode& node, ByteView data, size_t spareRoom) {
    std::vector<uint8_t> record = EncodeNodeRecord(node, data);
    const auto dataOffset = static_cast<uint32_t>(record.size() - data.size());
    const BlockPosition oldBlock = node.place.block;
    const std::optional<FMemBlock> old = oldBlock == kNoBlock ? std::nullopt : blocks.FindBlock(oldBlock);

    BlockPosition block = kNoBlock;
    if (old && record.size() <= old->size) {
        if (Overwrite(oldBlock, record)) block = oldBlock;
    } else {
        record.resize(record.size() + spareRoom);
        block = blocks.Store(record);
    }
    if (block == kNoBlock) return ReportSavefileError("error writing file node", Stream());

    // From here on the node belongs to the new block, even if freeing the old one fails below and
    // the result is false.
    node.place = {block, block + dataOffset, static_cast<uint32_t>(data.size())};
    if (const std::optional<std::string> broken = DescribeBrokenLinks(node.id, node.ParentId(), NameText())) {
        InternalBugPrinter("%s", broken->c_str());
    }
    if (!old || block == oldBlock) return true;
    return (blocks.Free(oldBlock) && platform::FlushStream(Stream()) == 0) ||
           ReportSavefileError("error writing file node", Stream());
}

/// The length is written last, so the old data stays whole until the new is.
bool SavefileFile::AppendInPlace(SavefileNode& node, ByteView data) {
    // The data must begin with the bytes already on file and be no shorter than them. With 100
    // stored and 130 given, the last 30 are scrambled as from offset 100, to match ReadData, which
    // treats the whole as one run. They go in behind the old bytes, and then 130 replaces the
    // length just ahead of the data.
    NodePlace& place = node.place;
    std::vector<uint8_t> tail(data.begin() + place.dataLength, data.end());
    ScrambleNodeData(tail, place.dataLength);
    ByteWriter length;
    length.WriteU32(static_cast<uint32_t>(data.size()));
    if (!Overwrite(place.dataPosition + place.dataLength, tail)) {
        return ReportSavefileError("error writing file node", Stream());
    }
    if (!Overwrite(place.dataPosition - sizeof(uint32_t), length.Bytes())) {
        return ReportSavefileError("error writing file node info", Stream());
    }
    place.dataLength = static_cast<uint32_t>(data.size());
    return true;
}

/// In one write, so that a record rewritten in place is never left half old and half new by a writer that is killed.
bool SavefileFile::Overwrite(uint32_t position, ByteView bytes) {
    return platform::WriteAtOnce(Stream(), position, bytes.data(), bytes.size());
}

}  // namespace orvak::server
