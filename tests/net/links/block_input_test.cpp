/*
 * Checks that BlockInput gives back the bytes CompressFrames packed, whatever the size of the
 * reads, and that it notices a block whose stated size is wrong. A reader calls Begin with the
 * block's body and then Take until IsEmpty, which is the loop in ReadAll.
 */
#include "net/links/block_input.h"

#include <gmock/gmock.h>

#include <string>

#include "net/links/frame_format.h"
#include "support/debug_recorder.h"

namespace orvak {
namespace {

std::string Frames(size_t count) {
    std::string frames;
    // A frame is four header bytes and two of body, so 5000 of them make 30,000 bytes. The header
    // needs its explicit length because it holds zero bytes, at which a plain literal would end.
    for (size_t i = 0; i < count; ++i)
        frames += std::string("\x00\xC2\x00\x02", 4) + static_cast<char>('a' + i % 26) + 'z';
    return frames;
}

/// All that the block gives, in reads of `piece` bytes; nothing when it proves broken.
std::optional<std::string> ReadAll(BlockInput& block, size_t piece) {
    std::string read;
    std::vector<uint8_t> buffer(piece);
    while (!block.IsEmpty()) {
        const std::optional<size_t> taken = block.Take(buffer);
        if (!taken) return std::nullopt;
        // A read may fill less than the buffer, so the count that Take returns decides how much is
        // kept.
        read.append(reinterpret_cast<const char*>(buffer.data()), *taken);
    }
    return read;
}

TEST(BlockInput, GivesTheFramesOfABlockInReadsOfAnySize) {
    const std::string frames = Frames(5000);
    const NetMsg block = CompressFrames(AsBytes(frames));
    // Reads of 1, 4 and 7 bytes cut across the six-byte frames, while the last size has room for
    // the whole block at once.
    for (const size_t piece : {1, 4, 7, 4096, 1 << 20}) {
        BlockInput input;
        ASSERT_TRUE(input.Begin(block.Body()));
        EXPECT_EQ(input.Size(), frames.size());
        EXPECT_TRUE(ReadAll(input, piece) == frames) << piece;
    }
    BlockInput empty;
    EXPECT_TRUE(empty.Begin(CompressFrames({}).Body()));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(BlockInput, ABlockThatIsNotWhatItSaysIsReported) {
    test::DebugRecorder debug;
    const std::string frames = Frames(100);
    const NetMsg whole = CompressFrames(AsBytes(frames));
    // Swaps the four bytes of stated size at the front of the body and keeps the compressed data
    // behind them.
    const auto withSize = [&](uint32_t size) {
        NetMsg block(whole.type);
        block.PutLong(size);
        block.PutBytes(whole.Body().subspan(4));
        return block;
    };
    const std::pair<NetMsg, std::string> cases[] = {
        {withSize(frames.size() + 1), "ends before its size"},
        {withSize(frames.size() - 1), "goes on after it"},
        {withSize(0), "goes on after an empty size"},
    };
    for (const auto& [block, what] : cases) {
        BlockInput input;
        // The mismatch may show in Begin or not before a Take. Either way there must be a report,
        // and the input must end up empty.
        if (input.Begin(block.Body())) {
            EXPECT_EQ(ReadAll(input, 64), std::nullopt) << what;
        }
        EXPECT_THAT(debug.Take(), testing::HasSubstr("Failed to decompress message of length")) << what;
        EXPECT_TRUE(input.IsEmpty());
    }
    BlockInput input;
    // A size of kSizeLimit is turned down by Begin at once and, unlike the cases above, without a
    // report.
    EXPECT_FALSE(input.Begin(withSize(NetMsg::kSizeLimit).Body()));
    EXPECT_EQ(debug.Take(), "");
}

}  // namespace
}  // namespace orvak
