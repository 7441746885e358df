/*
 * Checks gzip streams against the system's gzip program in both directions, and then against
 * broken input and a full disk. The fixture packs one long text with gzip. Expand feeds any input
 * to a zStream piece by piece, and the tests compare the file it leaves and the messages that
 * `bugs` has recorded.
 */
#include "utils/archives/z_stream.h"

#include <gmock/gmock.h>

#include "support/debug_recorder.h"
#include "support/fresh_user.h"
#include "support/shell.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

using namespace std::string_view_literals;
using testing::HasSubstr;

struct GzipStreams : testing::Test {
    GzipStreams() {
        for (int i = 0; i < 20000; ++i) plain += std::to_string(i * i);
        here.Write("plain", plain);
        packed = test::RunShell("gzip -c plain").output;
    }

    /// Into the file "out", from offset 2: the header in one piece and the rest in small ones.
    bool Expand(std::string_view input, size_t pieceSize, uint64_t limit = zStream::kNoLimit) {
        const UniqueFile output = OpenFile(here.Write("out", "--"), "r+b");
        zStream stream;
        stream.BeginDecompress(output.get(), 2, limit);
        for (size_t size = 32; !input.empty(); size = pieceSize) {
            // The file is moved to its start before each piece, so only SeekOutput can bring it
            // back to where the stream left off.
            EXPECT_TRUE(SeekTo(output.get(), 0) && stream.SeekOutput());
            stream.Decompress(AsBytes(input.substr(0, size)));
            // The last piece may be shorter than `size`, and remove_prefix must not go past the
            // end.
            input.remove_prefix(std::min(size, input.size()));
        }
        stream.EndDecompress();
        return !stream.Failed();
    }

    test::FreshUser here;
    test::DebugRecorder bugs;
    std::string plain;
    std::string packed;
};

TEST_F(GzipStreams, AreReadByGzip) {
    zStream stream;
    for (const std::string_view text : {std::string_view(plain), ""sv}) {
        const UniqueFile file = OpenFile("ours.gz", "wb");
        stream.BeginCompress(6, file.get());
        // The fixture's text has 165,374 characters, so it goes in as 70000, 70000 and 25,374. The
        // empty text makes no Write at all and must still give a valid file.
        for (size_t done = 0; done < text.size(); done += 70000) stream.Write(AsBytes(text.substr(done, 70000)));
        stream.EndCompress();
        ASSERT_FALSE(stream.Failed());
        // The total leaves out the 10 bytes of gzip header and the 8 of checksum and length at the
        // end.
        EXPECT_EQ(FileSize("ours.gz"), stream.GetTotalOut() + 18);
        EXPECT_THAT(test::RunShell("gzip -dc ours.gz"), testing::FieldsAre(0, text));
    }
}

TEST_F(GzipStreams, ComeFromGzipInPiecesOfAnySize) {
    for (const size_t pieceSize : {1, 7, 1'000'000}) {
        // The limit equals the length of the text, so reaching it exactly is no failure.
        ASSERT_TRUE(Expand(packed, pieceSize, plain.size()));
        EXPECT_EQ(here.Read("out"), "--" + plain);
    }
    EXPECT_TRUE(Expand("", 1));
}

TEST_F(GzipStreams, FailWhenCutDamagedOrTooLong) {
    // The last byte of the packed text is the top byte of its stored length, 0 here, so '\1' makes
    // the length wrong. In the last two rows flag 4 announces an extra field: one byte is too few
    // for its length, and "xx" gives a length with nothing behind it.
    const std::pair<std::string, const char*> cases[] = {
        {packed.substr(0, 500), "zStream decompression failure (error=-5,header_done=1,expecting_checksum=0,"},
        {packed.substr(0, packed.size() - 1), "expecting_checksum=1"},
        {packed.substr(0, packed.size() - 1) + '\1', "Compression checksum does not match"},
        {packed.substr(0, 16) + "\xFF\xFF\xFF", "(error=-3,"},
        {"short", "Invalid gzip header (position = 0)\n"},
        {"\x1F\x8B\7 method", "(position = 3)"},
        {"\x1F\x8B\10\4------x", "(position = 10)"},
        {"\x1F\x8B\10\4------xx", "(position = 12)"},
    };
    for (const auto& [input, message] : cases) {
        EXPECT_FALSE(Expand(input, 1000));
        EXPECT_THAT(bugs.Take(), HasSubstr(message));
    }
    EXPECT_FALSE(Expand(packed, 1000, 5000));
    // The 5000 bytes allowed, after the two that were there before offset 2.
    EXPECT_LE(FileSize("out"), 5002u);
}

TEST_F(GzipStreams, TellOfAFullDisk) {
    const UniqueFile full = OpenFile("/dev/full", "wb");
    zStream stream;
    stream.BeginCompress(zStream::kDefaultLevel, full.get());
    // Even without data a header and an ending must reach the file, and /dev/full refuses every
    // write.
    stream.EndCompress();
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(stream.ErrorText(), "No space left on device");
}

}  // namespace
}  // namespace orvak
