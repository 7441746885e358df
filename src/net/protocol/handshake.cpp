/*
 * Turns the greeting, its reply and the player's login into message bodies and back, and derives
 * the link key, the text of a computer id and the guest check. Encoder and decoder of a message
 * share one field order; in the hello and its reply, the version at the front decides which later
 * fields are there. A decoder returns nothing when bytes it requires are missing. A login is
 * measured from its end, because its identity carries no length.
 */
#include "net/protocol/handshake.h"

#include <algorithm>
#include <cmath>

#include "net/keys/passwords.h"
#include "net/keys/shared_secrets.h"
#include "utils/bytes/checksums.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr uint32_t kLinkKeyMultiplier = 0x10000;

/// Tells the last word of a run of filler from those before it.
struct FillerTest {
    uint32_t addend;
    uint32_t mask;

    // Only the bits under the mask count, after a wrapping add. With `kFirstFiller`, word 0 gives
    // 0x3A9C51E7, which has bit 0x80 of the mask, so the run goes on; word 0x19 gives 0x3A9C5200,
    // which has none, and ends it.
    bool Ends(uint32_t word) const { return ((word + addend) & mask) == 0; }
};

constexpr FillerTest kFirstFiller{0x3A9C51E7, 0x00000490};
constexpr FillerTest kSecondFiller{0x6D24B80B, 0x00001244};

constexpr uint32_t kVersionWithIdWidths = 433;
constexpr uint8_t kWideRecordIds = 0x1;
constexpr uint8_t kWideVerbIds = 0x2;

// A login ends with a trailer: a zero, the certificate's number and the effects, and then perhaps a computer id and a
// guest's check. Those are followed by a footer that begins with the length of all that came before it.
constexpr size_t kShortTrailer = 6;
constexpr size_t kFooter = 6;
constexpr size_t kTrailerWithComputerId = kShortTrailer + sizeof(ComputerIdDigest);
// This sum counts the footer and the one above does not: 32 against 22. A login with only a
// computer id has a trailer of 28, so it passes the first test in `DecodeKeyLogin` and not the
// second.
constexpr size_t kTrailerWithGuestCheck = kTrailerWithComputerId + sizeof(uint32_t) + kFooter;

// Consumes the ending word too. The check of the reader stops the loop on a body that runs out
// before such a word.
void SkipFiller(ByteReader& reader, FillerTest test) {
    while (reader.Ok() && !test.Ends(reader.ReadU32())) continue;
}

// Looks six bytes from the end. In a short login that byte is the zero that opens the trailer, so
// 0 means six bytes with no footer; otherwise it is the footer's length byte, and 22 gives 28.
size_t TrailerLength(ByteView body) {
    const size_t announced = body.size() < kFooter ? 0 : body[body.size() - kFooter];
    return announced == 0 ? kShortTrailer : std::max(announced, kShortTrailer) + kFooter;
}

}  // namespace

// The sum wraps at 32 bits. With versions 515 and 276, a `keyWord` of 0 gives 276 * 65536 + 515 =
// 18088451.
uint32_t Hello::LinkKey() const {
    return keyWord + kLinkKeyMultiplier * oldestServerVersion + version;
}

// Set both versions first: they are part of the sum, so changing one afterwards changes the key.
void Hello::SetLinkKey(uint32_t key) {
    keyWord += key - LinkKey();
}

Message EncodeHello(const Hello& hello) {
    ByteWriter writer;
    writer.WriteU32(hello.version);
    writer.WriteU32(hello.oldestServerVersion);
    writer.WriteU32(hello.keyWord);
    if (hello.firstSequence) writer.WriteU16(*hello.firstSequence);
    if (hello.version >= Hello::kVersionWithBuild) writer.WriteU32(hello.build);
    if (hello.version >= Hello::kVersionWithTimezone && hello.timezone) writer.WriteFloat(*hello.timezone);
    return {Hello::kType, writer.Take()};
}

// The body does not tell whether it holds a sequence number, so the caller must know; a wrong
// `hasSequence` shifts all fields after it.
std::optional<Hello> DecodeHello(ByteView body, bool hasSequence) {
    ByteReader reader(body);
    Hello hello;
    hello.version = reader.ReadU32();
    hello.oldestServerVersion = reader.ReadU32();
    hello.keyWord = reader.ReadU32();
    if (!reader.Ok()) return std::nullopt;

    if (hasSequence) hello.firstSequence = reader.ReadU16();
    // An older client gets 0 here, not the default build of `Hello`.
    hello.build = hello.version >= Hello::kVersionWithBuild ? reader.ReadU32() : 0;
    const float timezone = reader.ReadFloat();
    // A missing or non-finite timezone is left unset and does not refuse the hello.
    if (hello.version >= Hello::kVersionWithTimezone && reader.Ok() && std::isfinite(timezone))
        hello.timezone = timezone;
    return hello;
}

Message EncodeHelloReply(const HelloReply& reply, const Hello& hello, const std::function<uint32_t()>& random) {
    ByteWriter writer;
    writer.WriteU32(reply.version);
    writer.WriteU32(reply.oldestClientVersion);
    writer.WriteU8(reply.hasFixedPort);
    writer.WriteU8(reply.usesCertificates);
    if (reply.version >= kVersionWithIdWidths) {
        writer.WriteU8((reply.format.wideRecordIds ? kWideRecordIds : 0) |
                       (reply.format.wideVerbIds ? kWideVerbIds : 0));
    }

    uint32_t word = 0;
    // The addend has no fixed offset: the reader finds it as the word after the first that passes
    // the test. `random` must therefore yield such a word sooner or later.
    do {
        writer.WriteU32(word = random());
    } while (!kFirstFiller.Ends(word));
    writer.WriteU32(reply.keyAddend);
    // These words are a running sum, but the reader tests each by itself and need not know where
    // it started.
    word = hello.oldestServerVersion;
    do {
        writer.WriteU32(word += random());
    } while (!kSecondFiller.Ends(word));
    return {Hello::kType, writer.Take()};
}

std::optional<HelloReply> DecodeHelloReply(ByteView body) {
    ByteReader reader(body);
    HelloReply reply;
    reply.version = reader.ReadU32();
    reply.oldestClientVersion = reader.ReadU32();
    reply.hasFixedPort = reader.ReadU8() != 0;
    reply.usesCertificates = reader.ReadU8() != 0;
    // Until a world says otherwise, both widths are short.
    reply.format.wideRecordIds = false;
    if (reply.version >= kVersionWithIdWidths) {
        const uint8_t widths = reader.ReadU8();
        reply.format.wideVerbIds = (widths & kWideVerbIds) != 0;
        // Any bit other than 0x2 counts as wide record ids, though the encoder sets only 0x1.
        reply.format.wideRecordIds = (widths & ~kWideVerbIds) != 0;
    }
    SkipFiller(reader, kFirstFiller);
    reply.keyAddend = reader.ReadU32();
    SkipFiller(reader, kSecondFiller);
    return reader.Ok() ? std::optional(reply) : std::nullopt;
}

uint32_t MixCertificateIntoKey(uint32_t linkKey, std::string_view certificate) {
    const uint32_t mixed = linkKey + CertTransform(certificate, linkKey);
    return mixed != 0 ? mixed : kFallbackLinkKey;
}

Message EncodeKeyLogin(const KeyLogin& login) {
    ByteWriter writer;
    writer.WriteCString(login.topic);
    writer.WriteBytes(login.identity);
    // Marks where the announced length starts counting: 22 bytes with a computer id, 26 with a
    // guest check as well. The length byte and the five zeros after it are not counted.
    const size_t trailerStart = writer.Size();
    writer.WriteU8(0);
    writer.WriteU32(login.certNumber);
    writer.WriteU8(login.effects.Bits());
    if (login.computerId) {
        writer.WriteBytes(*login.computerId);
        if (login.guestCheck) writer.WriteU32(*login.guestCheck);
        writer.WriteU8(static_cast<uint8_t>(writer.Size() - trailerStart));
        writer.WriteU32(0);
        writer.WriteU8(0);
    }
    return {MessageType::kKey, writer.Take()};
}

std::optional<KeyLogin> DecodeKeyLogin(ByteView body) {
    ByteReader reader(body);
    KeyLogin login;
    login.topic = reader.ReadCString();
    const size_t trailerLength = TrailerLength(body);
    // Asks for at least the form byte of the identity, and keeps the subtraction below from
    // wrapping under 0.
    if (!reader.Expect(sizeof(KeyForm) + trailerLength)) return std::nullopt;

    login.identity = reader.ReadBytes(reader.Remaining() - trailerLength);
    reader.Skip(1);
    login.certNumber = reader.ReadU32();
    login.effects = EffectFlags::FromBits(reader.ReadU8());
    if (trailerLength >= kTrailerWithComputerId) {
        std::ranges::copy(reader.ReadBytes(sizeof(ComputerIdDigest)), login.computerId.emplace().begin());
    }
    if (trailerLength >= kTrailerWithGuestCheck) login.guestCheck = reader.ReadU32();
    return login;
}

std::string ComputerIdText(const ComputerIdDigest& digest) {
    // Only zeros at the end go: 0x12, 0x00, 0x34 and thirteen zeros give "120034". Such a
    // shortened text is too short for `ParseHexId`.
    ByteView bytes = digest;
    while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
    std::string text;
    for (const uint8_t byte : bytes) text += {HexDigit(byte >> 4), HexDigit(byte)};
    return text;
}

std::optional<ComputerIdDigest> ParseHexId(std::string_view text) {
    ComputerIdDigest digest{};
    if (text.size() != 2 * digest.size()) return std::nullopt;
    for (size_t index = 0; index < digest.size(); ++index) {
        const int high = HexDigitValue(text[2 * index]);
        const int low = HexDigitValue(text[2 * index + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[index] = static_cast<uint8_t>(high << 4 | low);
    }
    return digest;
}

// The checksum runs over the prefix and the shortened text, not the raw bytes, so a change to
// `ComputerIdText` changes this value too.
uint32_t GuestCheckValue(const ComputerIdDigest& digest) {
    return Crc32Update(kCrc32Start, GuestCheckPrefix() + ComputerIdText(digest));
}

}  // namespace orvak
