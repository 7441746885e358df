/*
 * Exercises a store that keeps blocks back to back in one file, each a header followed by its
 * data, and checks both what its calls return and the bytes left on disk. The tests share a
 * fixture whose store works on an open file in a temporary folder; some give the same store
 * another file through a fresh Load. Positions passed to and from the store point at a block's
 * data, five bytes past the start of its header. Problems are expected as text in a debug
 * recorder, which Take empties.
 */
#include "utils/resources/file_memory.h"

#include <gmock/gmock.h>

#include <map>
#include <random>

#include "support/debug_recorder.h"
#include "support/temp_folder.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

using namespace std::string_view_literals;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::Optional;

// The constructor body runs once the members exist, so the file has already been created empty in
// the folder, and an empty file loads as a valid store. Members are destroyed in reverse order:
// the store goes before the file it works on, and the file before its folder.
struct BlockStore : testing::Test {
    BlockStore() { EXPECT_TRUE(store.Load(file.get())); }

    test::TempFolder folder;
    test::DebugRecorder bugs;
    UniqueFile file = OpenFile(folder.Path("blocks"), "w+b");
    FileMemory store;
};

TEST_F(BlockStore, WritesAHeaderAndReservesTheData) {
    EXPECT_EQ(store.Allocate(3), 5u);
    // A header is a four-byte little-endian size and a type byte, 1 for a used block. The reserved
    // data reads as zeros, and the sv suffix keeps the zero bytes that would end a plain C string.
    EXPECT_EQ(folder.Read("blocks"), "\3\0\0\0\1\0\0\0"sv);
    EXPECT_EQ(store.Realloc(5, 1), 5u);
    // The block is the last one, so it can grow where it stands: 5 bytes of header and 10 of data
    // make 15.
    EXPECT_EQ(store.Realloc(5, 10), 5u);
    EXPECT_EQ(FileSize(file.get()), 15u);
    // A further header and 4294967285 bytes after the present 15 would end beyond what a 32-bit
    // position can reach.
    EXPECT_EQ(store.Allocate(UINT32_MAX - 10), kNoBlock);

    // An invalid position is reported yet gives true; false is the answer when a header fails
    // verification, as when another writer changed it.
    EXPECT_TRUE(store.Free(6));
    EXPECT_EQ(bugs.Take(), "BUG: Invalid fptr 6.\n");
}

TEST_F(BlockStore, SplitsAFreeBlockOnlyWhenEnoughIsLeft) {
    const BlockPosition hole = store.Allocate(100);
    // A used block behind the hole keeps the hole away from the end of the file, where freeing
    // would cut it off.
    ASSERT_NE(store.Allocate(1), kNoBlock);
    store.Free(hole);
    // Taking 79 of 100 bytes leaves 21, or 16 after another header, and the block stays whole.
    // Taking 78 leaves 17 after the header, which become a free block with its data at hole + 78 +
    // 5.
    EXPECT_THAT(store.FindBlock(store.Allocate(79)), Optional(FieldsAre(hole, 100, BlockType::kUsed)));
    store.Free(hole);
    EXPECT_THAT(store.FindBlock(store.Allocate(78)), Optional(FieldsAre(hole, 78, BlockType::kUsed)));
    EXPECT_THAT(store.FindBlock(hole + 83), Optional(FieldsAre(hole + 83, 17, BlockType::kFree)));
}

TEST_F(BlockStore, NeighbouringFreeBlocksServeAsOneAndAreCutOffTheEnd) {
    std::array<BlockPosition, 4> blocks;
    for (BlockPosition& block : blocks) block = store.Allocate(10);
    // The middle block goes last and then has a free neighbour on both sides. The first block
    // shows 10 + 5 + 10 = 25 bytes, the inner header having become data; all three give 10 + 5 +
    // 10 + 5 + 10 = 40 once Allocate asks for that much.
    for (const int i : {0, 2, 1}) store.Free(blocks[i]);
    EXPECT_EQ(store.FindBlock(blocks[0])->size, 25u);
    EXPECT_EQ(store.Allocate(40), blocks[0]);

    store.Free(blocks[0]);
    store.Free(blocks[3]);
    EXPECT_EQ(FileSize(file.get()), 0u);
}

TEST_F(BlockStore, NoticesWhatAnotherWriterHasDone) {
    const BlockPosition first = store.Allocate(10);
    const UniqueFile otherFile = OpenFile(folder.Path("blocks"), "r+b");
    FileMemory other;
    ASSERT_TRUE(other.Load(otherFile.get()));
    const BlockPosition theirs = other.Allocate(10);
    // The store must notice that the file has grown, since appending at the end it remembers would
    // overwrite the other store's block.
    EXPECT_GT(store.Allocate(10), theirs);

    other.Free(first);
    // The type on disk is now 0 while this store remembers 1, so Free refuses. The message gives
    // the header's position, 0, and not the data position, 5.
    EXPECT_FALSE(store.Free(first));
    EXPECT_THAT(bugs.Take(), HasSubstr("Failed to verify file block (fptr = 0, type 0/1, size 10/10, "));
}

TEST_F(BlockStore, RefusesDamagedHeaders) {
    // In "2/6" the first number is the size in the header and the second the length of the file. A
    // free block of size 0 is refused, but the last case gets past a used one of size 0 and fails
    // on the partial header at offset 5.
    const std::pair<std::string_view, const char*> cases[] = {
        {"\2\0\0\0\1x"sv, "Fmem block size at 0 is 2/6 with type 1.\n"},
        {"\0\0\0\0\0"sv, "Fmem block size at 0 is 0/5 with type 0.\n"},
        {"\0\0\0\0\7"sv, "Corrupt block header\n"},
        {"\0\0\0\0\1\0\0"sv, "Error reading file memory structureFile offset: 5\n"},
    };
    for (const auto& [contents, message] : cases) {
        EXPECT_FALSE(store.Load(OpenFile(folder.Write("damaged", contents), "rb").get()));
        EXPECT_THAT(bugs.Take(), HasSubstr(message));
    }
}

// What a writer killed in the middle of an append leaves: a last block, or its header, cut short.
TEST_F(BlockStore, MayLeaveOutALastBlockThatAKilledWriterLeftUnfinished) {
    // The intact block ends at byte 7. One tail is a whole header for 16 bytes with only 3 of them
    // present, the other just two bytes of a header.
    for (const std::string_view tail : {"\x10\0\0\0\1abc"sv, "\x10\0"sv}) {
        const std::string contents = std::string("\2\0\0\0\1ok"sv) + std::string(tail);
        const UniqueFile cut = OpenFile(folder.Write("cut", contents), "r+b");
        EXPECT_FALSE(store.Load(cut.get()));
        EXPECT_THAT(bugs.Take(), HasSubstr("Error reading file memory structure"));

        ASSERT_TRUE(store.Load(cut.get(), FileMemory::LastBlock::kMayBeUnfinished));
        EXPECT_EQ(bugs.Take(), "");
        EXPECT_THAT(store.FindBlock(5), Optional(FieldsAre(5, 2, BlockType::kUsed)));
        EXPECT_EQ(store.NextUsedBlock(5), std::nullopt);
        store.SetExclusive(true);
        // The new block starts where the unfinished one did, which puts its data at 7 + 5 = 12. No
        // byte of the tail may remain behind it, or the plain Load below would fail.
        EXPECT_EQ(store.Store(AsBytes("new"sv)), 12u);
        EXPECT_EQ(folder.Read("cut"), "\2\0\0\0\1ok\3\0\0\0\1new"sv);
        EXPECT_TRUE(store.Load(cut.get()));
    }
    // A free block is never appended, and a block within a bigger file is not at its end.
    const UniqueFile damaged = OpenFile(folder.Write("damaged", "\x10\0\0\0\0abc"sv), "rb");
    EXPECT_FALSE(store.Load(damaged.get(), FileMemory::LastBlock::kMayBeUnfinished));
    EXPECT_THAT(bugs.Take(), HasSubstr("Fmem block size at 0 is 16/8 with type 0."));
    EXPECT_FALSE(store.EndsCutShort());
}

// Nothing was appended to a file whose first block is cut short, nor where the caller reads a header that its writer
// does not make.
TEST_F(BlockStore, ALastBlockCutShortIsDamageWhereNoAppendCanHaveLeftIt) {
    // Load calls this with the file placed at the block's data and with the number of data bytes
    // that are present.
    const auto check = [](std::FILE* file, const FMemBlock& block, uint32_t present) {
        std::vector<uint8_t> start(present);
        return ReadBytes(file, start) && block.size == 16 && AsText(start) == "abc";
    };
    // The first case would satisfy the check but is refused because no block precedes it. The last
    // two fail the check itself: 0x11 is 17, and "abd" is the wrong beginning.
    const struct {
        std::string_view contents;
        bool isAppend;
    } cases[] = {
        {"\x10\0\0\0\1abc"sv, false},
        {"\x10\0"sv, false},
        {"\2\0\0\0\1ok\x10\0\0\0\1abc"sv, true},
        {"\2\0\0\0\1ok\x11\0\0\0\1abc"sv, false},
        {"\2\0\0\0\1ok\x10\0\0\0\1abd"sv, false},
    };
    for (const auto& [contents, isAppend] : cases) {
        SCOPED_TRACE(testing::PrintToString(contents));
        const UniqueFile cut = OpenFile(folder.Write("cut", contents), "rb");
        EXPECT_EQ(store.Load(cut.get(), FileMemory::LastBlock::kMayBeUnfinished, check), isAppend);
        // This tells a refused file that merely ends too early from other damage, such as the
        // oversized free block in the test above.
        EXPECT_EQ(store.EndsCutShort(), !isAppend);
        bugs.Take();
    }
}

TEST_F(BlockStore, KeepsEveryBlocksDataThroughRandomUseAndReloads) {
    std::mt19937 random(1);
    std::map<BlockPosition, std::string> model;
    for (int step = 0; step < 4000; ++step) {
        const uint32_t size = random() % 120;
        BlockPosition position = kNoBlock;
        std::string data;
        if (!model.empty() && random() % 5 < 3) {
            // The block leaves the model here and returns below under whatever position Realloc
            // gives it, unless it is freed.
            auto node = model.extract(std::next(model.begin(), random() % model.size()));
            if (random() % 2) {
                ASSERT_TRUE(store.Free(node.key()));
                continue;
            }
            position = node.key();
            data = node.mapped().substr(0, size);
        }
        position = store.Realloc(position, size);
        const size_t kept = data.size();
        data.resize(size, static_cast<char>(step));
        // Only the bytes past the kept ones are written, so Realloc itself must have carried over
        // the rest. Growing from 50 to 80 bytes writes 30; shrinking to 20 writes none.
        ASSERT_TRUE(WriteAt(file.get(), position + kept, AsBytes(data).subspan(kept)));
        // Inserting fails if two live blocks were given the same position.
        ASSERT_TRUE(model.emplace(position, data).second);
        if (step % 100 != 0) continue;

        ASSERT_TRUE(store.Load(file.get()));
        store.SetExclusive(step % 200 == 0);
        const std::string contents = folder.Read("blocks");
        for (const auto& [start, expected] : model) {
            ASSERT_EQ(store.FindBlock(start)->type, BlockType::kUsed);
            ASSERT_EQ(contents.substr(start, expected.size()), expected);
        }
    }
    EXPECT_EQ(bugs.Take(), "");
}

}  // namespace
}  // namespace orvak
