/*
 * Buffers what is read or written in a savefile's current directory, and moves it to and from the
 * nodes of its file. `BeginReading` and `BeginWriting` put the buffer in a mode, `Append` gathers
 * bytes in memory, and `Flush` hands them to the file. `Rewind` flushes before it clears the
 * buffer, so it has to come before a move to another directory or file. `DirectoryVisit` sets the
 * buffer aside and gives it back through `ResumeBuffer`, which checks it against the node's
 * revision.
 */
#include "server/storage/savefiles/savefile.h"

#include <algorithm>
#include <utility>

#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/diagnostics/crash_trace.h"

namespace orvak::server {
namespace {

uint32_t selectedId = kNoId;

/// A directory that is written anew lets go of the objects that its old data named, of which none may be one whose
/// write is still going on.
bool HasUnfinishedOldObjects(const SavefileNode& directory) {
    return std::ranges::any_of(directory.children, [](const auto& entry) {
        return entry.second->IsHidden() && HoldsUnfinishedObject(*entry.second);
    });
}

}  // namespace

void Savefile::OnLastRelease() noexcept {
    if (world.isLoaded) DeleteSavefile(id);
}

void Savefile::Select() {
    if (selectedId == id) return;
    if (SavefileRecord* previous = world.savefiles.Find(std::exchange(selectedId, id))) {
        static_cast<Savefile*>(previous)->Flush();
    }
}

void Savefile::SetFile(std::shared_ptr<SavefileFile> newFile) {
    Rewind();
    FlushHeldWrites();
    directory = nullptr;
    file = std::move(newFile);
}

SavefileFile* Savefile::File() {
    // Comes before `Load`, so that what the previously selected savefile still held in memory has
    // been flushed by then.
    Select();
    if (file) file->Load();
    return file.get();
}

SavefileNode* Savefile::Directory() {
    if (!File()) return nullptr;
    SavefileNode* node = directory ? file->Tree().Revive(*directory) : &file->Tree().Root();
    // Also replaces the null that stands for the root with the root node itself. `Flush`
    // dereferences `directory` without a check, and relies on every buffer having been opened
    // through here.
    if (node && node != directory.get()) directory = node->shared_from_this();
    return node;
}

SavefileNode* Savefile::Find(std::string_view path) {
    SavefileNode* start = Directory();
    return start ? file->Tree().Resolve(*start, path, MissingNodes::kFail) : nullptr;
}

bool Savefile::ChangeDirectory(std::string_view path) {
    TraceCheckpoint();
    Rewind();
    SavefileNode* start = Directory();
    SavefileNode* node = start ? file->Tree().Resolve(*start, path, MissingNodes::kCreate) : nullptr;
    if (node) directory = node->shared_from_this();
    return node != nullptr;
}

void Savefile::SetDirectory(SavefileNode& node) {
    Rewind();
    directory = node.shared_from_this();
}

bool Savefile::IsInStep(const SavefileNode& node) const {
    return buffer.source.get() == &node && buffer.revision == node.revision;
}

/// With the data that is on file.
bool Savefile::OpenBuffer(Buffer::Mode mode) {
    Rewind();
    SavefileNode* node = Directory();
    NodeData data = node ? file->ReadData(*node) : nullptr;
    if (!data) return false;
    buffer = {.mode = mode, .source = directory, .revision = node->revision};
    if (buffer.TakesWrites()) {
        buffer.bytes = *data;
        buffer.storedLength = data->size();
    } else {
        buffer.data = std::move(data);
    }
    return true;
}

void Savefile::ResumeBuffer(Buffer suspended) {
    const SavefileNode* node = suspended.mode == Buffer::Mode::kClosed ? nullptr : Directory();
    if (!node) return;
    buffer = std::move(suspended);
    if (buffer.isChanged) return;
    // Copied first, as `OpenBuffer` replaces the whole buffer. If the visit left other data here,
    // the old position is kept only where it still fits: 40 in data that is now 30 long becomes 0.
    // Unwritten bytes never get this far, as reading the file again would lose them.
    const size_t cursor = buffer.cursor;
    if (!IsInStep(*node) && OpenBuffer(buffer.mode) && cursor <= node->place.dataLength) buffer.cursor = cursor;
}

NodeData Savefile::BeginReading() {
    if (buffer.mode == Buffer::Mode::kClosed || buffer.mode == Buffer::Mode::kWriting)
        OpenBuffer(Buffer::Mode::kReading);
    return buffer.data;
}

void Savefile::SetReadPosition(const NodeData& data, size_t position) {
    if (buffer.data == data) buffer.cursor = position;
}

bool Savefile::BeginWriting() {
    if (!File() || !file->BeginChanges()) return false;
    if (buffer.TakesWrites()) return true;
    SavefileNode* node = Directory();
    if (!node || HasUnfinishedOldObjects(*node)) return false;
    buffer = {.mode = Buffer::Mode::kWriting, .oldObjects = file->TakeOldObjects(*node)};
    // Beginning to write in an empty directory is no change yet, but in one with data it is, even
    // if nothing is appended. That is how `EraseData` gets its empty data on file.
    buffer.isChanged = node->place.dataLength != 0 || !buffer.oldObjects.empty();
    return true;
}

void Savefile::Append(ByteView records) {
    if (!BeginWriting()) {
        // `Append` returns nothing, so lost bytes show only in this count, which `Flush` shares.
        ++failedFlushes;
        return;
    }
    buffer.bytes.insert(buffer.bytes.end(), records.begin(), records.end());
    buffer.isChanged = true;
}

bool Savefile::IsAtEnd() {
    // A closed buffer is at the end only if the directory has no data, and one that takes writes
    // always is.
    if (buffer.mode == Buffer::Mode::kReading) return buffer.cursor == buffer.data->size();
    const SavefileNode* node = Directory();
    return node && (buffer.TakesWrites() || node->place.dataLength == 0);
}

void Savefile::Rewind() {
    Flush();
    buffer = {};
}

void Savefile::MoveToEnd() {
    const Buffer::Mode mode = buffer.mode == Buffer::Mode::kClosed ? Buffer::Mode::kAtEnd : buffer.mode;
    if (OpenBuffer(mode) && buffer.data) buffer.cursor = buffer.data->size();
}

bool Savefile::EraseData() {
    Rewind();
    return BeginWriting();
}

/// It is flushed because another is being selected, too, so it must not select itself.
void Savefile::Flush() {
    // The flag goes down before the attempt, so a failed write is counted and not tried again
    // unless more is appended.
    if (!std::exchange(buffer.isChanged, false)) return;
    SavefileNode* node = file->BeginChanges() ? file->Tree().Revive(*directory) : nullptr;
    // `bytes` holds the directory's whole data, not just what is new. With 100 bytes flushed and
    // 20 appended, this passes all 120 and a stored length of 100, or 0 if the node was replaced
    // or written by others in between.
    if (node && file->WriteData(*node, buffer.bytes, IsInStep(*node) ? buffer.storedLength : 0)) {
        buffer.source = node->shared_from_this();
        buffer.revision = node->revision;
        buffer.storedLength = buffer.bytes.size();
        file->RemoveOldObjects(std::exchange(buffer.oldObjects, {}));
    } else {
        ++failedFlushes;
    }
}

void Savefile::FlushHeldWrites() {
    for (auto visit = heldVisits.rbegin(); visit != heldVisits.rend(); ++visit) {
        // `Flush` works on the savefile's own buffer and directory, so the visit's are swapped in
        // for the call and back out after it.
        std::swap(buffer, (*visit)->buffer);
        std::swap(directory, (*visit)->directory);
        Flush();
        std::swap(directory, (*visit)->directory);
        std::swap(buffer, (*visit)->buffer);
    }
}

DirectoryVisit::DirectoryVisit(Savefile& savefile, Writes writes)
    : savefile(savefile), directory(savefile.directory), writes(writes) {
    if (writes == Writes::kFlushed) savefile.Flush();
    std::swap(buffer, savefile.buffer);
    if (writes == Writes::kHeld) savefile.heldVisits.push_back(this);
}

DirectoryVisit::~DirectoryVisit() {
    if (writes == Writes::kHeld) {
        std::erase(savefile.heldVisits, this);
        // What the visit's code removed stays removed, along with what was held back for it.
        SavefileFile* file = savefile.SharedFile().get();
        if (file && directory && !file->Tree().Has(*directory)) buffer = {};
    }
    // Flushes what the visit's code wrote into the directory where it ended up, so it must run
    // before the old directory is put back.
    savefile.Rewind();
    savefile.directory = std::move(directory);
    savefile.ResumeBuffer(std::move(buffer));
}

OperationScope::~OperationScope() {
    if (--savefile.operationDepth != 0) return;
    // Taken out before the values are released: a `Del` proc that uses this savefile then starts
    // on an empty operation, not on the one being torn down.
    SavefileOperation ended = std::exchange(savefile.operation, {});
    for (const SavefileOperation::Deferred& abandoned : ended.deferredWrites) abandoned.node->isLocked = false;
    ReleaseDetachedValues(ended.values);
}

}  // namespace orvak::server
