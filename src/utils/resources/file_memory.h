#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include "utils/resources/free_runs.h"

namespace orvak {

/// The offset of a block's data in its file.
using BlockPosition = uint32_t;
inline constexpr BlockPosition kNoBlock = 0;

/// Before each block's data: its size (u32, little-endian) and its `BlockType` (u8).
inline constexpr uint32_t kBlockHeaderSize = 5;

enum class BlockType : uint8_t {
    kFree = 0,
    kUsed = 1,
    kDamaged = 2,  ///< Where a load gave up. Never on file.
};

struct FMemBlock {
    BlockPosition position = kNoBlock;
    uint32_t size = 0;
    BlockType type = BlockType::kUsed;

    uint32_t HeaderOffset() const { return position - kBlockHeaderSize; }
    uint32_t End() const { return position + size; }
    bool IsFree() const { return type == BlockType::kFree; }
};

/// Writes the header of a used block at the front of `room` and moves past it. False when it does not fit.
[[nodiscard]] bool BufPutBlockHeader(uint32_t size, std::span<uint8_t>& room);

/// A file kept as a heap: an allocator whose addresses are file offsets. Resource caches and savefiles stand on it.
///
/// The file is nothing but blocks, one after another; the index exists only in memory. The caller owns the stream and
/// reads and writes the blocks' data through it. Any call here may move the stream's position. Functions that give a
/// position give `kNoBlock` on failure.
class FileMemory {
public:
    /// What a last block that runs past the end of the file is.
    enum class LastBlock : bool {
        kWhole,            ///< Damage.
        kMayBeUnfinished,  ///< An append whose writer was killed: it is left out, and cut off before the next append.
    };

    /// Whether a last block that runs past the end of the file, after at least one whole block, is one that its
    /// writer could have been appending: called with the stream at the block's data, of which `present` bytes are
    /// on file. Its header is whole.
    using AppendCheck = std::function<bool(std::FILE* file, const FMemBlock& block, uint32_t present)>;

    /// Indexes the file. After a failure, the blocks before the damage stay indexed. A block that runs past the end
    /// of the file is only taken for an unfinished append when a whole block comes before it, and `isAppend` agrees.
    [[nodiscard]] bool Load(std::FILE* file, LastBlock last = LastBlock::kWhole, const AppendCheck& isAppend = {});
    /// After a failed load: whether the damage was a last block that runs past the end of the file.
    bool EndsCutShort() const { return endsCutShort; }
    /// The same for blocks that fill part of a bigger file, which is then never grown or cut.
    [[nodiscard]] bool LoadRegion(std::FILE* file, uint32_t length, uint32_t start);
    /// Lays a file out anew, ignoring what it holds. The caller must fill each new block to its end.
    void AttachEmpty(std::FILE* file);
    /// Forgets the file without touching it.
    void Clear() { *this = FileMemory(); }
    std::FILE* Stream() const { return stream; }
    /// Goes on in an exact copy of the file.
    void MoveToCopy(std::FILE* copy) { stream = copy; }

    /// Tells the store that nobody else can write the file. It then neither flushes its changes, nor checks headers
    /// before changing them, nor looks for blocks that others have appended.
    void SetExclusive(bool isExclusive) { exclusive = isExclusive; }
    bool IsExclusive() const { return exclusive; }

    /// A block of at least `size` bytes.
    [[nodiscard]] BlockPosition Allocate(uint32_t size);
    /// A block that holds these bytes, flushed. A process that dies meanwhile leaves no used block with other data.
    [[nodiscard]] BlockPosition Store(std::span<const uint8_t> bytes);
    /// Free space at the end is cut off the file. True also for a position that names no block.
    bool Free(BlockPosition position);
    /// Grows a block, moving it with its data if need be. A block never shrinks. `kNoBlock` allocates.
    [[nodiscard]] BlockPosition Realloc(BlockPosition position, uint32_t size);
    /// The same, but a block that moves loses its data.
    [[nodiscard]] BlockPosition Reallocate(BlockPosition position, uint32_t size);

    /// Appends an empty block for data of unknown length, which the caller writes at the end of the file. Nothing else
    /// can be appended until `SetLastBlockSize` or `TruncateAt` settles it.
    [[nodiscard]] BlockPosition AppendOpenBlock();
    /// `kNoBlock` when there is none.
    BlockPosition OpenBlock() const { return openBlock; }
    /// These two fail for any block but the last.
    [[nodiscard]] bool SetLastBlockSize(BlockPosition position, uint32_t size);
    [[nodiscard]] bool TruncateAt(BlockPosition position);

    /// The first block after `position` (`kNoBlock` to start) that is not free, with the stream set to its data.
    std::optional<FMemBlock> NextUsedBlock(BlockPosition position);
    /// Reports a position that names no block as a bug.
    std::optional<FMemBlock> FindBlock(BlockPosition position) const;

private:
    using Blocks = std::map<BlockPosition, FMemBlock>;

    bool LoadBlocks(std::FILE* file, LastBlock last = LastBlock::kWhole, const AppendCheck& isAppend = {});
    bool IndexBlocks(uint32_t& offset, uint32_t end, LastBlock last, const AppendCheck& isAppend);
    bool MayBeUnfinishedAppend(const std::optional<FMemBlock>& block, uint32_t end, const AppendCheck& isAppend);
    bool CutUnfinishedAppend();
    void AddBlock(const FMemBlock& block);
    void DropBlocks(uint32_t start, uint32_t end);
    bool Replace(const FMemBlock& block);
    const FMemBlock* BlockBefore(const FMemBlock& block) const;
    const FMemBlock* BlockAfter(const FMemBlock& block) const;
    uint32_t EndOfBlocks() const;

    BlockPosition Append(uint32_t size);
    BlockPosition StoreAtEnd(std::span<const uint8_t> bytes);
    bool MayGrowFileTo(uint64_t end) const;
    bool ResizeInPlace(FMemBlock block, uint32_t size);
    bool Grow(FMemBlock block, uint32_t size, BlockType type = BlockType::kUsed);
    bool TakeFreeBlock(FMemBlock block, uint32_t size);
    bool IsLastOnFile(const FMemBlock& block);
    bool CutBefore(FMemBlock block);
    bool CutAt(uint32_t headerOffset);
    bool MergeIntoFreeSpace(const FMemBlock& block);

    std::optional<FMemBlock> ReadHeader(uint32_t offset);
    bool WriteHeader(const FMemBlock& block);
    bool VerifyHeader(const FMemBlock& block);
    bool ScanTail();
    bool ExtendFile(const FMemBlock& block);

    std::FILE* stream = nullptr;
    uint32_t regionStart = 0;
    std::optional<uint32_t> regionLength;
    bool freshIndex = false;
    bool exclusive = false;
    BlockPosition openBlock = kNoBlock;
    std::optional<uint32_t> unfinishedAppend;  ///< Where the header of the block that a killed writer left begins.
    bool endsCutShort = false;

    Blocks blocks;
    FreeRuns freeRuns;
};

}  // namespace orvak
