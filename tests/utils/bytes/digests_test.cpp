/*
 * Compares digests, password hashes, checksums, a stream cipher and byte-order helpers with known
 * answers, with the system's own tools or with their own inverse. Inputs are short literals or a
 * repeatable pattern, which a test can build again instead of keeping a copy. The file tests read
 * or change a real file in a temporary folder and compare it with the same work done in memory.
 */
#include "utils/bytes/digests.h"

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_folder.h"
#include "utils/bytes/byte_order.h"
#include "utils/bytes/checksums.h"
#include "utils/bytes/des_crypt.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/files/files.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak {
namespace {

std::string Sha1Text(std::string_view text) {
    return StringEditor().AddHex(Sha1(AsBytes(text))).DetachStr();
}

// Byte i is the low byte of i * i / 7, so the text begins 0, 0, 0, 1, 2, 3. Equal lengths give
// equal bytes.
std::string Pattern(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * i / 7);
    return bytes;
}

// The span borrows the string's storage, so it ends with any change that moves or frees that
// storage.
std::span<uint8_t> Writable(std::string& text) {
    return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
}

TEST(Digests, MatchThePublishedVectors) {
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    // A null text gives an empty result, unlike the empty text above, which has a digest.
    EXPECT_EQ(md5(nullptr), "");
    EXPECT_EQ(Sha1Text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1Text(std::string(1'000'000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Digests, KeyedSha1MatchesThePublishedVectors) {
    const auto keyed = [](std::string_view key, std::string_view text) {
        return StringEditor().AddHex(HmacSha1(AsBytes(key), AsBytes(text))).DetachStr();
    };
    EXPECT_EQ(keyed(std::string(20, '\x0b'), "Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(keyed("Jefe", "what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // A key longer than a block stands for its digest.
    EXPECT_EQ(keyed(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(Digests, AgreeWithTheSystemsToolsAroundBlockEnds) {
    const test::TempFolder folder;
    // Padding adds at least nine bytes to the last 64-byte block: 55 and 119 just fit, while 56
    // and 120 spill into one more block.
    for (const size_t length : {55, 56, 63, 64, 119, 120, 40'000}) {
        const std::string path = folder.Write("data", Pattern(length));
        // Both tools print the digest first, 32 or 40 hex digits long, and the file name after it.
        EXPECT_EQ(md5file(OpenFile(path, "rb").get()), test::RunShell("md5sum " + path).output.substr(0, 32));
        EXPECT_EQ(Sha1Text(Pattern(length)), test::RunShell("sha1sum " + path).output.substr(0, 40));
    }
}

TEST(DesCrypt, MatchesThePublishedVectors) {
    const std::pair<const char*, std::string_view> vectors[] = {
        {"U*U*U*U*", "CCNf8Sbh3HDfQ"},        {"U*U***U", "CCX.K.MFy4Ois"}, {"U*U***U*", "CC4rMpbg9AMZ."},
        {"*U*U*U*U", "XXxzOu6maQKqQ"},        {"", "SDbsugeBiC58A"},        {"rasmuslerdorf", "rl.3StKT.4T8M"},
        {"\xD5*U*U*U*more", "CCNf8Sbh3HDfQ"},
    };
    // The first two characters of each hash are its salt. The last key shares the first one's hash
    // because DES crypt uses only the low seven bits of the first eight characters: 0xD5 counts as
    // 0x55, which is 'U', and "more" is ignored.
    for (const auto& [key, hash] : vectors) EXPECT_EQ(DesCrypt(key, hash.substr(0, 2)), hash);
}

TEST(Crc32, MatchesTheCatalogueInPiecesOfAnySize) {
    EXPECT_EQ(Crc32Update(0, "123456789"), 0xBD0BE338);
    EXPECT_EQ(Crc32Update(kCrc32Start, "123456789"), 0xA5FD3138);
    EXPECT_EQ(Crc32UpdateSkipCR(kCrc32Start, "\ra\r\rbc\r"), 0xA4B041B4);

    const std::string data = Pattern(40'003);
    uint32_t byteByByte = kCrc32Start;
    // Each result is the start value of the next call, so 40,003 pieces of one byte must end where
    // a single pass does.
    for (const char& byte : data) byteByByte = Crc32Update(byteByByte, std::string_view(&byte, 1));
    const test::TempFolder folder;
    const UniqueFile file = OpenFile(folder.Write("data", data), "rb");
    // Moves the file off its start. The checksum must still cover all the data, so Crc32File may
    // not begin at the current position.
    std::fgetc(file.get());
    EXPECT_EQ(Crc32File(kCrc32Start, file.get()), byteByByte);
}

TEST(StreamCipher, EachDirectionUndoesTheOtherHoweverTheDataIsCut) {
    std::string data = Pattern(300);
    StreamCipher cipher(42);
    cipher.Decrypt(Writable(data));
    EXPECT_NE(data, Pattern(300));
    // Without this the cipher would carry on from where the first 300 bytes left it, and the data
    // would not come back.
    cipher.Reset();
    cipher.Encrypt(Writable(data).first(77));
    // No reset here: the second piece has to continue from byte 77 exactly as one uncut call
    // would.
    cipher.Encrypt(Writable(data).subspan(77));
    EXPECT_EQ(data, Pattern(300));
}

TEST(StreamCipher, ChangesASpanOfAFileInPlace) {
    const test::TempFolder folder;
    std::string expected = Pattern(50'000);
    const UniqueFile file = OpenFile(folder.Write("data", expected), "r+b");
    // The expected bytes use a new cipher for each stretch, while the file calls below share one.
    // They agree only if each EncryptFile call starts from the initial state.
    StreamCipher(7).Encrypt(Writable(expected).subspan(1, 40'000));

    // Asked for more than the file holds, it still changes what it could read.
    StreamCipher(7).Encrypt(Writable(expected).subspan(40'001));

    StreamCipher cipher(7);
    // Skips byte 0, which must stay as it was. The first call then changes bytes 1 to 40,000, and
    // the second finds 9,999 of the 10,000 it asks for.
    std::fgetc(file.get());
    EXPECT_TRUE(cipher.EncryptFile(file.get(), file.get(), 40'000));
    EXPECT_FALSE(cipher.EncryptFile(file.get(), file.get(), 10'000));
    EXPECT_TRUE(folder.Read("data") == expected);
}

TEST(ByteOrder, FilesReadBackAndEndInOnes) {
    const test::TempFolder folder;
    const UniqueFile file = OpenFile(folder.Path("data"), "w+b");
    WriteU32LE(0x01020304, file.get());
    WriteScrambledBytes(AsBytes("text"), file.get(), 200);
    std::fputc(0x12, file.get());
    // This also flushes the writes, so that reading the file by name sees them, and C requires
    // such a step between writing to a stream and reading from it.
    std::rewind(file.get());
    EXPECT_EQ(folder.Read("data").find("text"), std::string::npos);

    std::string text(4, '\0');
    EXPECT_EQ(ReadU16LE(file.get()), 0x0304);
    // The next two bytes, 02 01, make 0x0102, and XOR with 0xFF00 turns that into 0xFE02.
    EXPECT_EQ(ReadScrambledU16(file.get(), 0xFF00), 0xFE02);
    ReadScrambledBytes(Writable(text), file.get(), 200);
    EXPECT_EQ(text, "text");
    // Only 0x12 is left, so the three missing bytes come back as 0xFF.
    EXPECT_EQ(ReadU32LE(file.get()), 0xFFFFFF12);
}

}  // namespace
}  // namespace orvak
