#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "server/model/world/held_records.h"
#include "server/storage/savefiles/savefile_file.h"
#include "server/storage/savefiles/savefile_operation.h"

namespace orvak::server {

class DirectoryVisit;

/// What a script's `/savefile` is: a current directory in a file, with the data that is being read or written there.
///
/// Script code may delete it or give it another file at any time. Hold it by its shared pointer, and ask for its file
/// and directory anew after each call.
class Savefile final : public SavefileRecord {
public:
    explicit Savefile(uint32_t id) : id(id) {}

    StringId Name() const override { return file ? file->Name() : kNoId; }
    void OnLastRelease() noexcept override;

    /// Null once it has been deleted.
    Value AsValue() const { return MakeRefValue(id, ValueTag::kSavefile); }
    void MarkDeleted() { id = kNoId; }

    /// Starts at the root. Null closes it.
    void SetFile(std::shared_ptr<SavefileFile> newFile);
    /// Not loaded for this. Null, like the next two, when it is not open.
    const std::shared_ptr<SavefileFile>& SharedFile() const { return file; }
    SavefileFile* File();
    /// One that has been removed is made again.
    SavefileNode* Directory();

    /// From the current directory. Null when it is missing.
    SavefileNode* Find(std::string_view path);
    /// Makes missing directories, in memory. Where that fails the directory stays as it was, and false is returned.
    bool ChangeDirectory(std::string_view path);
    void SetDirectory(SavefileNode& node);

    /// Reading after writing starts from the beginning. Null when there is nothing to read from.
    NodeData BeginReading();
    size_t ReadPosition() const { return buffer.cursor; }
    /// Does nothing unless that data is still being read.
    void SetReadPosition(const NodeData& data, size_t position);

    /// Writing after anything but writing, or a move to the end, replaces the directory's data.
    [[nodiscard]] bool BeginWriting();
    size_t WritePosition() const { return buffer.bytes.size(); }
    void Append(ByteView records);

    bool IsAtEnd();
    void Rewind();
    void MoveToEnd();
    [[nodiscard]] bool EraseData();

    /// Puts what has been written on file.
    void Flush();
    /// How often that has failed.
    uint32_t FailedFlushes() const { return failedFlushes; }
    /// Makes it the one savefile that need not be flushed.
    void Select();

    SavefileOperation operation;

private:
    friend class DirectoryVisit;
    friend class OperationScope;

    struct Buffer {
        enum class Mode {
            kClosed,
            kReading,
            kWriting,
            kAtEnd,  ///< A write adds to the data, and a read finds nothing.
        };

        bool TakesWrites() const { return mode == Mode::kWriting || mode == Mode::kAtEnd; }

        Mode mode = Mode::kClosed;
        NodeRef source;         ///< The node that it was last in step with...
        uint32_t revision = 0;  ///< ...and as of when.

        NodeData data;
        size_t cursor = 0;

        std::vector<uint8_t> bytes;
        size_t storedLength = 0;
        bool isChanged = false;
        /// The objects that the data being replaced named. They go once the new data is on file, and the new data
        /// goes there once its own objects are, so that a writer stopped at any moment leaves the old data or the new.
        std::vector<NodeRef> oldObjects;
    };

    bool IsInStep(const SavefileNode& node) const;
    bool OpenBuffer(Buffer::Mode mode);
    void ResumeBuffer(Buffer suspended);
    /// Before the file goes: what the visits in progress hold back, innermost first, after the objects it names.
    void FlushHeldWrites();

    uint32_t id;
    std::shared_ptr<SavefileFile> file;
    NodeRef directory;  ///< Null for the root.
    Buffer buffer;
    uint32_t failedFlushes = 0;
    uint32_t operationDepth = 0;
    std::vector<DirectoryVisit*> heldVisits;  ///< Outermost first.
};

using SavefileRef = std::shared_ptr<Savefile>;

/// Selects it. Null for an id that names none.
SavefileRef GetSavefile(uint32_t id);

/// The same, but a savefile that is missing or not open is the runtime error "bad savefile".
SavefileRef RequireOpenSavefile(uint32_t id);

/// While it lives the savefile may go elsewhere. Then it is back in its directory, at the same place in the data.
class DirectoryVisit {
public:
    enum class Writes : bool {
        kFlushed,  ///< What has been written there is put on file first, for the visit to find.
        kHeld,     ///< It waits until the visit ends: the visit writes the objects that it names.
    };

    explicit DirectoryVisit(Savefile& savefile, Writes writes = Writes::kFlushed);
    DirectoryVisit(const DirectoryVisit&) = delete;
    ~DirectoryVisit();

private:
    friend class Savefile;

    Savefile& savefile;
    NodeRef directory;
    Savefile::Buffer buffer;
    Writes writes;
};

/// Makes all that is read or written while it lives one operation. The end of the outermost may run `Del` procs.
class OperationScope {
public:
    explicit OperationScope(Savefile& savefile) : savefile(savefile) { ++savefile.operationDepth; }
    OperationScope(const OperationScope&) = delete;
    ~OperationScope();

private:
    Savefile& savefile;
};

}  // namespace orvak::server
