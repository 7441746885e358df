#include "utils/resources/file_memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/files/file_faults.h"
#include "utils/bytes/byte_reader.h"
#include "utils/containers/flags.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

/// A free block is split only when this much of it would be left over, the new header included.
constexpr uint32_t kSmallestSplit = 22;

/// Leaves room to name the position after the last block.
constexpr uint32_t kMaxFileSize = std::numeric_limits<uint32_t>::max() - kBlockHeaderSize;

using HeaderBytes = std::array<uint8_t, kBlockHeaderSize>;

HeaderBytes EncodeHeader(uint32_t size, BlockType type) {
    HeaderBytes header;
    std::memcpy(header.data(), &size, sizeof size);
    header.back() = ToUnderlying(type);
    return header;
}

bool IsStoredType(BlockType type) {
    return type == BlockType::kFree || type == BlockType::kUsed;
}

}  // namespace

bool BufPutBlockHeader(uint32_t size, std::span<uint8_t>& room) {
    if (room.size() < kBlockHeaderSize) return false;
    std::ranges::copy(EncodeHeader(size, BlockType::kUsed), room.begin());
    room = room.subspan(kBlockHeaderSize);
    return true;
}

bool FileMemory::Load(std::FILE* file, LastBlock last, const AppendCheck& isAppend) {
    Clear();
    return LoadBlocks(file, last, isAppend);
}

bool FileMemory::LoadRegion(std::FILE* file, uint32_t length, uint32_t start) {
    Clear();
    regionStart = start;
    regionLength = length;
    return LoadBlocks(file);
}

void FileMemory::AttachEmpty(std::FILE* file) {
    Clear();
    stream = file;
    freshIndex = true;
}

BlockPosition FileMemory::Allocate(uint32_t size) {
    if (const std::optional<uint32_t> start = freeRuns.FindFit(uint64_t{size} + kBlockHeaderSize)) {
        const FMemBlock block = blocks.at(*start + kBlockHeaderSize);
        if (ResizeInPlace(block, size)) return block.position;
        freeRuns.Remove(block.HeaderOffset(), block.End());
        InternalBugPrinter("Removing suspect free block index\n");
    }
    return Append(size);
}

BlockPosition FileMemory::Store(std::span<const uint8_t> bytes) {
    const std::optional<uint32_t> start = freeRuns.FindFit(bytes.size() + kBlockHeaderSize);
    if (!start) return StoreAtEnd(bytes);
    const BlockPosition position = *start + kBlockHeaderSize;
    const auto size = static_cast<uint32_t>(bytes.size());
    const bool hasRoom = blocks.at(position).size >= size || Grow(blocks.at(position), size, BlockType::kFree);
    const bool isStored = hasRoom && WriteAt(stream, position, bytes) && TakeFreeBlock(blocks.at(position), size);
    return isStored && platform::FlushStream(stream) == 0 ? position : kNoBlock;
}

bool FileMemory::Free(BlockPosition position) {
    const std::optional<FMemBlock> block = position == kNoBlock ? std::nullopt : FindBlock(position);
    if (!block || block->IsFree()) return true;
    if (!VerifyHeader(*block)) return false;
    return !regionLength && IsLastOnFile(*block) ? CutBefore(*block) : MergeIntoFreeSpace(*block);
}

BlockPosition FileMemory::Realloc(BlockPosition position, uint32_t size) {
    if (position == kNoBlock) return Allocate(size);
    const std::optional<FMemBlock> block = FindBlock(position);
    if (!block) return kNoBlock;
    if (ResizeInPlace(*block, size)) return position;

    const BlockPosition moved = Allocate(size);
    if (moved == kNoBlock) return kNoBlock;
    if (CopyFileData(stream, stream, moved, position, std::min(block->size, size)) && Free(position)) return moved;
    Free(moved);
    return kNoBlock;
}

BlockPosition FileMemory::Reallocate(BlockPosition position, uint32_t size) {
    if (position == kNoBlock) return Allocate(size);
    const std::optional<FMemBlock> block = FindBlock(position);
    if (!block) return kNoBlock;
    if (ResizeInPlace(*block, size)) return position;
    return Free(position) ? Allocate(size) : kNoBlock;
}

BlockPosition FileMemory::AppendOpenBlock() {
    const BlockPosition position = Append(0);
    if (position == kNoBlock) return kNoBlock;
    // Until its size is settled, the header on file claims more than any file holds: a writer killed meanwhile then
    // leaves what loading takes for an unfinished append, where its data would have been taken for damaged headers.
    if (!WriteHeader({position, kMaxFileSize - position, BlockType::kUsed})) {
        CutAt(position - kBlockHeaderSize);
        return kNoBlock;
    }
    openBlock = position;
    return position;
}

bool FileMemory::SetLastBlockSize(BlockPosition position, uint32_t size) {
    const std::optional<FMemBlock> block = FindBlock(position);
    if (!block || BlockAfter(*block) || size > kMaxFileSize - position) return false;
    if (!Replace({position, size, block->type})) return false;
    openBlock = kNoBlock;
    return true;
}

bool FileMemory::TruncateAt(BlockPosition position) {
    const std::optional<FMemBlock> block = FindBlock(position);
    return block && !BlockAfter(*block) && CutAt(block->HeaderOffset());
}

std::optional<FMemBlock> FileMemory::NextUsedBlock(BlockPosition position) {
    const auto next = std::find_if(blocks.upper_bound(position), blocks.end(),
                                   [](const auto& indexed) { return !indexed.second.IsFree(); });
    if (next == blocks.end() || !SeekTo(stream, next->first)) return std::nullopt;
    return next->second;
}

std::optional<FMemBlock> FileMemory::FindBlock(BlockPosition position) const {
    if (const auto found = blocks.find(position); found != blocks.end()) return found->second;
    InternalBugPrinter("Invalid fptr %u.\n", position);
    return std::nullopt;
}

bool FileMemory::LoadBlocks(std::FILE* file, LastBlock last, const AppendCheck& isAppend) {
    stream = file;
    const uint32_t fileSize = FileSize(stream);
    const uint64_t end = regionLength ? uint64_t{regionStart} + *regionLength : fileSize;
    uint32_t offset = regionStart;
    const bool isIndexed =
        stream && IndexBlocks(offset, std::min<uint64_t>({end, fileSize, kMaxFileSize}), last, isAppend);
    if (isIndexed && (offset == end || unfinishedAppend)) return true;

    InternalBugPrinter("Error reading file memory structure");
    InternalDebugPrinter("File offset: %u\n", offset);
    InternalDebugPrinter("Real position: %ld/%u\n", stream ? std::ftell(stream) : 0, fileSize);
    return false;
}

/// Leaves `offset` at the end, or at the header that could not be taken.
bool FileMemory::IndexBlocks(uint32_t& offset, uint32_t end, LastBlock last, const AppendCheck& isAppend) {
    while (offset < end) {
        const bool hasHeader = end - offset >= kBlockHeaderSize;
        const std::optional<FMemBlock> block = hasHeader ? ReadHeader(offset) : std::nullopt;
        // A writer appends a block in one write, which a kill can cut short only at its end.
        const bool isCutShort =
            !hasHeader || (block && block->type == BlockType::kUsed && block->size > end - block->position);
        if (isCutShort && last == LastBlock::kMayBeUnfinished && MayBeUnfinishedAppend(block, end, isAppend)) {
            unfinishedAppend = offset;
            return true;
        }
        endsCutShort = isCutShort && !std::ferror(stream);
        if (!block) return false;
        const bool isEmptyFreeBlock = block->IsFree() && block->size == 0;
        if (block->size > end - block->position || !IsStoredType(block->type) || isEmptyFreeBlock) {
            InternalBugPrinter("Fmem block size at %u is %d/%u with type %d.\n", offset,
                               static_cast<int32_t>(block->size), end - regionStart, ToUnderlying(block->type));
            AddBlock({block->position, 0, BlockType::kDamaged});
            return false;
        }
        AddBlock(*block);
        offset = block->End();
    }
    return true;
}

/// A file whose first block is cut short was never a file of blocks that a writer went on to append to, and the
/// header of one that is may be none that its writer makes.
bool FileMemory::MayBeUnfinishedAppend(const std::optional<FMemBlock>& block, uint32_t end,
                                       const AppendCheck& isAppend) {
    if (regionLength || blocks.empty() || std::ferror(stream)) return false;
    if (!block || !isAppend) return true;
    if (uint64_t{block->position} + block->size > kMaxFileSize || !SeekTo(stream, block->position)) return false;
    return isAppend(stream, *block, end - block->position);
}

void FileMemory::AddBlock(const FMemBlock& block) {
    blocks.insert_or_assign(blocks.end(), block.position, block);
    if (block.IsFree()) freeRuns.Add(block.HeaderOffset(), block.End());
}

/// Those whose headers lie in [start, end).
void FileMemory::DropBlocks(uint32_t start, uint32_t end) {
    blocks.erase(blocks.lower_bound(start + kBlockHeaderSize), blocks.lower_bound(end + kBlockHeaderSize));
    freeRuns.Remove(start, end);
}

/// Puts a block, on file and in the index, in the place of those that it covers.
bool FileMemory::Replace(const FMemBlock& block) {
    if (!WriteHeader(block)) return false;
    DropBlocks(block.HeaderOffset(), block.End());
    AddBlock(block);
    return true;
}

const FMemBlock* FileMemory::BlockBefore(const FMemBlock& block) const {
    const auto found = blocks.lower_bound(block.position);
    return found == blocks.begin() ? nullptr : &std::prev(found)->second;
}

const FMemBlock* FileMemory::BlockAfter(const FMemBlock& block) const {
    const auto next = blocks.upper_bound(block.End());
    return next == blocks.end() ? nullptr : &next->second;
}

uint32_t FileMemory::EndOfBlocks() const {
    return blocks.empty() ? regionStart : blocks.rbegin()->second.End();
}

BlockPosition FileMemory::Append(uint32_t size) {
    if (!stream || !ScanTail() || !CutUnfinishedAppend()) return kNoBlock;
    const uint32_t start = EndOfBlocks();
    if (!MayGrowFileTo(uint64_t{start} + kBlockHeaderSize + size)) return kNoBlock;

    const FMemBlock block{start + kBlockHeaderSize, size};
    if (ExtendFile(block) && Replace(block)) return block.position;
    // Half a block at the end would keep the whole file from loading.
    CutAt(start);
    return kNoBlock;
}

BlockPosition FileMemory::StoreAtEnd(std::span<const uint8_t> bytes) {
    if (!stream || !ScanTail() || !CutUnfinishedAppend()) return kNoBlock;
    const uint32_t start = EndOfBlocks();
    if (!MayGrowFileTo(bytes.size() + start + kBlockHeaderSize)) return kNoBlock;
    const FMemBlock block{start + kBlockHeaderSize, static_cast<uint32_t>(bytes.size())};
    // In one write, so that a writer killed half way leaves no header that claims more than the file holds.
    std::vector<uint8_t> record(kBlockHeaderSize + bytes.size());
    std::ranges::copy(EncodeHeader(block.size, block.type), record.begin());
    std::ranges::copy(bytes, record.begin() + kBlockHeaderSize);
    std::clearerr(stream);
    if (platform::WriteAtOnce(stream, start, record.data(), record.size())) {
        AddBlock(block);
        return block.position;
    }
    CutAt(start);
    return kNoBlock;
}

bool FileMemory::MayGrowFileTo(uint64_t end) const {
    return !regionLength && openBlock == kNoBlock && end <= kMaxFileSize;
}

bool FileMemory::ResizeInPlace(FMemBlock block, uint32_t size) {
    if (block.size < size) return Grow(block, size);
    return !block.IsFree() || TakeFreeBlock(block, size);
}

/// Swallows the free blocks that follow, each whole, and at the end of the file takes new space.
bool FileMemory::Grow(FMemBlock block, uint32_t size, BlockType type) {
    if (!VerifyHeader(block)) return false;
    block.type = type;
    while (block.size < size) {
        const FMemBlock* next = BlockAfter(block);
        if (!next) break;
        if (!next->IsFree() || !VerifyHeader(*next)) return false;
        block.size = next->End() - block.position;
    }
    if (block.size < size) {
        if (!IsLastOnFile(block) || !MayGrowFileTo(uint64_t{block.position} + size) || !CutUnfinishedAppend()) {
            return false;
        }
        block.size = size;
        if (!ExtendFile(block)) return false;
    }
    return Replace(block);
}

bool FileMemory::TakeFreeBlock(FMemBlock block, uint32_t size) {
    if (!VerifyHeader(block)) return false;
    block.type = BlockType::kUsed;
    if (block.size - size < kSmallestSplit) return Replace(block);

    const FMemBlock rest{block.position + size + kBlockHeaderSize, block.size - size - kBlockHeaderSize,
                         BlockType::kFree};
    if (!WriteHeader(rest)) return Replace(block);
    if (!Replace({block.position, size})) return false;
    AddBlock(rest);
    return true;
}

bool FileMemory::IsLastOnFile(const FMemBlock& block) {
    return !BlockAfter(block) && ScanTail() && !BlockAfter(block);
}

/// Cuts off the last block together with the free ones just before it.
bool FileMemory::CutBefore(FMemBlock block) {
    for (const FMemBlock* before = BlockBefore(block); before && before->IsFree(); before = BlockBefore(block)) {
        if (!VerifyHeader(*before)) return false;
        block = *before;
    }
    return CutAt(block.HeaderOffset());
}

bool FileMemory::CutAt(uint32_t headerOffset) {
    if (regionLength || !TruncateFile(stream, headerOffset)) return false;
    DropBlocks(headerOffset, kMaxFileSize);
    openBlock = kNoBlock;
    unfinishedAppend.reset();
    return true;
}

/// Nothing may follow a block that is appended, and the blocks of others may follow the last one known.
bool FileMemory::CutUnfinishedAppend() {
    return !unfinishedAppend || *unfinishedAppend != EndOfBlocks() || CutAt(*unfinishedAppend);
}

/// The free blocks before it become one block with it. Those after it stay as they are, and only join its run.
bool FileMemory::MergeIntoFreeSpace(const FMemBlock& block) {
    FMemBlock merged{block.position, block.size, BlockType::kFree};
    for (const FMemBlock* before = BlockBefore(merged); before && before->IsFree(); before = BlockBefore(merged)) {
        merged = {before->position, block.End() - before->position, BlockType::kFree};
    }
    // An empty free block is damage to whoever loads the file, so an empty block on its own has to stay in use.
    return merged.size == 0 || Replace(merged);
}

std::optional<FMemBlock> FileMemory::ReadHeader(uint32_t offset) {
    HeaderBytes header;
    std::clearerr(stream);
    if (!ReadAt(stream, offset, header)) return std::nullopt;
    ByteReader reader(header);
    const FMemBlock block{offset + kBlockHeaderSize, reader.ReadU32(), static_cast<BlockType>(reader.ReadU8())};
    if (!IsStoredType(block.type)) InternalBugPrinter("Corrupt block header\n");
    return block;
}

bool FileMemory::WriteHeader(const FMemBlock& block) {
    std::clearerr(stream);
    return WriteAt(stream, block.HeaderOffset(), EncodeHeader(block.size, block.type)) &&
           (exclusive || platform::FlushStream(stream) == 0);
}

bool FileMemory::VerifyHeader(const FMemBlock& block) {
    if (exclusive) return true;
    // Drops what the stream has read ahead, which would hide another process's writes.
    platform::FlushStream(stream);
    const std::optional<FMemBlock> onFile = ReadHeader(block.HeaderOffset());
    if (!onFile || !IsStoredType(onFile->type)) return false;
    if (onFile->type == block.type && onFile->size == block.size) return true;
    InternalBugPrinter("Failed to verify file block (fptr = %u, type %d/%d, size %d/%d, block = %p)\n",
                       block.HeaderOffset(), ToUnderlying(onFile->type), ToUnderlying(block.type),
                       static_cast<int32_t>(onFile->size), static_cast<int32_t>(block.size),
                       static_cast<const void*>(&block));
    return false;
}

/// Picks up the blocks that other processes have appended.
bool FileMemory::ScanTail() {
    const bool endsInDamage = !blocks.empty() && blocks.rbegin()->second.type == BlockType::kDamaged;
    if (freshIndex || exclusive || regionLength || openBlock != kNoBlock || endsInDamage) return true;
    uint32_t offset = EndOfBlocks();
    return IndexBlocks(offset, std::min(FileSize(stream), kMaxFileSize), LastBlock::kWhole, {});
}

bool FileMemory::ExtendFile(const FMemBlock& block) {
    constexpr uint8_t kLastByte[] = {0};
    if (freshIndex || block.size == 0 || WriteAt(stream, block.End() - 1, kLastByte)) return true;
    InternalBugPrinter("%s\n", GetLastErrorText().c_str());
    return false;
}

}  // namespace orvak
