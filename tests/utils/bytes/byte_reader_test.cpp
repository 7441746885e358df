/*
 * Sends values through the byte writer and back through the reader, and compares the bytes between
 * them with a literal. The other tests cover misuse: a failed read must stick, and the writer must
 * go on counting bytes it has already given up.
 */
#include "utils/bytes/byte_reader.h"

#include <gtest/gtest.h>

#include "utils/bytes/byte_writer.h"

namespace orvak {
namespace {

using namespace std::literals;

TEST(ByteReader, ReadsWhatTheWriterWrote) {
    ByteWriter writer;
    writer.WriteU16(0x0102);
    writer.WriteBigU16(0x0304);
    writer.WriteCString("hi");
    writer.WriteFloat(1.0f);
    EXPECT_EQ(AsText(writer.Bytes()), "\2\1\3\4hi\0\0\0\x80\x3F"sv);

    ByteReader reader(writer.Bytes());
    EXPECT_EQ(reader.ReadU16(), 0x0102);
    EXPECT_EQ(reader.ReadBigU16(), 0x0304);
    EXPECT_EQ(reader.ReadCString(), "hi");
    EXPECT_EQ(reader.ReadFloat(), 1.0f);
    EXPECT_TRUE(reader.Ok() && reader.AtEnd());
}

TEST(ByteReader, FailsForGoodRatherThanOverrun) {
    ByteReader shortNumber("abc"sv);
    EXPECT_EQ(shortNumber.ReadU32(), 0u);
    // Going back to the start does not clear the failure, so the next read gives 0 although the
    // byte 'a' is there.
    shortNumber.Seek(0);
    EXPECT_EQ(shortNumber.ReadU8(), 0);
    EXPECT_FALSE(shortNumber.Ok());

    ByteReader openText("abc"sv);
    EXPECT_EQ(openText.ReadCString(), "");
    EXPECT_FALSE(openText.Ok());

    // Multiplied, these arguments wrap around to 2, which four bytes would seem to satisfy.
    EXPECT_FALSE(ByteReader("abcd"sv).Expect(SIZE_MAX / 2 + 2, 2));
}

TEST(ByteWriter, CountsAndPatchesFromTheFirstByteAfterARelease) {
    ByteWriter writer;
    writer.WriteText("head");
    writer.Release();
    EXPECT_EQ(writer.Size(), 4u);
    EXPECT_TRUE(writer.Bytes().empty());

    writer.WriteU16(0);
    writer.WriteU8(9);
    // "head" took offsets 0 to 3, so the pending bytes begin at 4.
    writer.PatchU16(4, 0x0201);
    writer.PatchU8(6, 3);
    EXPECT_EQ(writer.Size(), 7u);
    EXPECT_EQ(AsText(writer.Bytes()), "\1\2\3"sv);

    writer.Clear();
    EXPECT_EQ(writer.Size(), 0u);
}

}  // namespace
}  // namespace orvak
