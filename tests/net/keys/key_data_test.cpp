/*
 * Passes keys, key messages and passwords through their encoders and decoders and checks that
 * damaged or wrongly keyed input is refused. A KeyData is read in a fixed order: Decode takes the
 * text, Unlock needs the password, and ParseSections follows before the sections and the body are
 * looked at.
 */
#include "net/keys/key_data.h"

#include <gmock/gmock.h>

#include "net/keys/key_coding.h"
#include "utils/bytes/digests.h"

namespace orvak {
namespace {

using enum PwordCryptLevel;

// The first letter of the text tells the password level. The prefixes are empty, ended by a line
// break and not ended by one, and each must come back exactly.
TEST(KeyData, SurvivesEncodingAtEveryPasswordLevel) {
    for (const auto& [level, letter] : {std::pair(kPlain, 'D'), {kCrypt, 'E'}, {kDigest, 'F'}}) {
        for (const std::string prefix : {"", "server: here\n", "server: here\nfriends: ann"}) {
            KeyData made;
            made.passwordLevel = level;
            made.prefixText = prefix;
            made.keyId = 42;
            made.dayStamp = static_cast<uint16_t>(CurrentDayNumber() + 3);
            made.SetSection(2, std::string(100, 's'));
            made.SetBody(AsBytes("identity"));
            made.SetPassword("secret", kPlain);
            const std::string text = made.Encode();
            EXPECT_EQ(text.front(), letter);

            KeyData read;
            ASSERT_TRUE(read.Decode(text));
            // A wrong password must leave the key usable, since the right one is tried on the same
            // object next.
            EXPECT_FALSE(read.Unlock("wrong", kPlain));
            // The password is given here already raised to the key's own level.
            ASSERT_TRUE(read.Unlock(PwordCrypt("secret", kPlain, level).value(), level));
            ASSERT_TRUE(read.ParseSections());
            EXPECT_EQ(std::tuple(read.prefixText, read.keyId, read.dayStamp), std::tuple(prefix, 42, made.dayStamp));
            EXPECT_EQ(read.GetSection(2), made.GetSection(2));
            EXPECT_EQ(AsText(read.GetBody()), "identity");
            // At the plain level no password is held after reading; at the other two there is one.
            EXPECT_EQ(read.GetPassword().has_value(), level != kPlain);
        }
    }
}

TEST(KeyData, ReadsTheOldestFormAndRefusesDamage) {
    // Builds a key text by hand: check bytes go behind the contents, both are encoded, and the
    // header stays readable in front. Decoding stops at the first step that fails, so nullopt does
    // not tell which one it was.
    const auto parse = [](std::string_view header, std::string_view contents) -> std::optional<KeyData> {
        ByteWriter body;
        body.WriteText(contents);
        AppendCheckBytes(body);
        KeyData key;
        const bool isSound = key.Decode(std::string(header) + EncodeKeyText(body.Bytes())) && key.Unlock("", kPlain);
        return isSound && key.ParseSections() ? std::optional(key) : std::nullopt;
    };
    // The header's third character becomes headerByte. The last two bytes of the contents, 01 02,
    // are the day stamp with the low byte first, 0x201, and are not part of the body.
    const KeyData oldest = parse("AxQ-", "body\x01\x02").value();
    EXPECT_EQ(std::tuple(oldest.headerByte, oldest.dayStamp, oldest.keyId), std::tuple('Q', 0x201, KeyData::kNoKeyId));
    EXPECT_EQ(AsText(oldest.GetBody()), "body");
    EXPECT_FALSE(parse("Gz", "body.."));
    EXPECT_FALSE(parse("Az", "kw: 123456 runs past the end"));
    EXPECT_FALSE(parse("Dz", "short"));
}

TEST(KeyMessage, NeedsItsKeyAndItsExactLength) {
    std::vector<uint8_t> bytes = EncodeKeyMessage({"Ann", 5, 9}, "world");
    const KeyMessage message = DecodeKeyMessage(bytes, "world").value();
    EXPECT_EQ(std::tuple(message.text, message.issueStamp, message.expiryStamp), std::tuple("Ann", 5, 9));
    EXPECT_FALSE(DecodeKeyMessage(bytes, "other"));
    // With the right key, one byte too few is refused, and so is one too many below.
    EXPECT_FALSE(DecodeKeyMessage(ByteView(bytes).first(bytes.size() - 1), "world"));
    bytes.push_back(0);
    EXPECT_FALSE(DecodeKeyMessage(bytes, "world"));
}

TEST(Passwords, AreOnlyRaisedFromThePlainForm) {
    // The digest is the md5 of the plain password followed by its crypt form, so it cannot be made
    // from the crypt form alone.
    const std::string crypt = PwordCrypt("secret", kPlain, kCrypt).value();
    EXPECT_EQ(PwordCrypt("secret", kPlain, kDigest), md5("secret" + crypt));
    EXPECT_FALSE(PwordCrypt(crypt, kCrypt, kDigest));
    EXPECT_FALSE(PwordCrypt(crypt, kCrypt, kPlain));
}

TEST(CertTransform, PicksDigitsByOverlappingBytes) {
    // With the sixteen digits in order, the result is the input moved right by one hexadecimal
    // digit. A text one character shorter leaves the value alone: 7 stays 7, where the move would
    // have given 0.
    EXPECT_EQ(CertTransform("020123456789abcdef", 0x87654321), 0x08765432);
    EXPECT_EQ(CertTransform("020123456789abcde", 7), 7);
}

}  // namespace
}  // namespace orvak
