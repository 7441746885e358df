/*
 * Feeds byte streams to the WebSocket and plain frame readers in pieces of chosen sizes and checks
 * the messages, pings, policy requests and faults that come out. `Frame` builds the masked frames
 * of a browser, `Read` pushes the bytes through a new reader, and `Seen` records what the reader
 * hands over. Other tests keep one reader across several calls of `Feed`, since what a sink
 * declines, or a message still unfinished, stays in the reader until a later call. The memory held
 * meanwhile is checked too.
 */
#include "server/links/browser/browser_frames.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvak::server {
namespace {

using namespace std::string_literals;
using Opcode = WebSocketReader::Opcode;

// Writes each message as its type in decimal, a colon and its body, so type bytes 00 D1 with "abc"
// become "209:abc".
struct Seen : BrowserFrameSink {
    // Once the count is used up the reader must stop and keep the remaining bytes; a test sets the
    // count again to begin the next turn.
    bool MayTakeFrame() override {
        if (framesLeft == 0) return false;
        --framesLeft;
        return true;
    }
    bool TakeMessage(NetMsg& message) override {
        messages.push_back(std::to_string(message.type.number) + ":" + std::string(AsText(message.Body())));
        return true;
    }
    void TakePing(ByteView payload) override { pings.emplace_back(AsText(payload)); }
    void TakePolicyRequest(std::string_view text) override { policies.emplace_back(text); }

    size_t framesLeft = SIZE_MAX;  ///< Of the present turn.
    std::vector<std::string> messages;
    std::vector<std::string> pings;
    std::vector<std::string> policies;
};

// Starts from the server's own unmasked header and turns it into a client's frame. The length in
// it counts the payload alone, not the four mask bytes that follow the header.
std::string Frame(Opcode opcode, std::string_view payload, bool fin = true, bool masked = true) {
    std::string header = WebSocketFrameHeader(payload.size(), opcode);
    // Clears the top bit, which marks the last frame of a message: 0x82 becomes 0x02.
    if (!fin) header[0] = static_cast<char>(header[0] & 0x7F);
    if (!masked) return header + std::string(payload);
    // The top bit of the second byte says that a mask follows; the lower seven still hold the
    // length.
    header[1] = static_cast<char>(header[1] | 0x80);
    const std::string mask = "\x12\x34\x56\x78";
    std::string body(payload);
    // The mask repeats every four bytes, and the same XOR in the reader restores the text: 'a',
    // 0x61, travels as 0x73 under 0x12.
    for (size_t at = 0; at < body.size(); ++at) body[at] = static_cast<char>(body[at] ^ mask[at % 4]);
    return header + mask + body;
}

/// What the reader makes of the bytes fed to it in pieces of `size`, with the fault that stopped it.
template <typename Reader>
std::pair<Seen, BrowserFrameFault> Read(std::string_view bytes, size_t size) {
    Reader reader;
    Seen seen;
    for (size_t at = 0; at < bytes.size(); at += size) {
        const BrowserFrameFault fault = reader.Feed(AsBytes(bytes.substr(at, size)), seen);
        // Stops at the first fault, but returns what was seen before it.
        if (fault != BrowserFrameFault::kNone) return {seen, fault};
    }
    return {seen, BrowserFrameFault::kNone};
}

TEST(WebSocketReader, GivesWholeMessagesHoweverTheBytesArrive) {
    const std::string long300(300, 'z');
    // The message of type 2 comes in three frames, "on", "e" and an empty last one, with a ping
    // and a pong between them that must not break it. The last frame is unmasked and carries a
    // type with no body.
    const std::string stream = Frame(Opcode::kBinary,
                                     "\x00\xD1"
                                     "abc"s) +
                               Frame(Opcode::kBinary, "\x00\x01"s + long300) +
                               Frame(Opcode::kBinary,
                                     "\x00\x02"
                                     "on"s,
                                     false) +
                               Frame(Opcode::kPing, "p!") + Frame(Opcode::kPong, "ignored") +
                               Frame(Opcode::kContinuation, "e", false) + Frame(Opcode::kContinuation, "", true) +
                               Frame(Opcode::kBinary, "\x00\x03"s, true, false);
    // Pieces of 1 to 8 bytes split headers, masks and type numbers at many places; after that the
    // size grows by 97.
    for (size_t size = 1; size <= stream.size(); size += size < 8 ? 1 : 97) {
        const auto [seen, fault] = Read<WebSocketReader>(stream, size);
        EXPECT_EQ(fault, BrowserFrameFault::kNone) << size;
        EXPECT_THAT(seen.messages, testing::ElementsAre("209:abc", "1:" + long300, "2:one", "3:")) << size;
        EXPECT_THAT(seen.pings, testing::ElementsAre("p!"));
    }
}

TEST(WebSocketReader, StopsAtFramesThatBreakTheRules) {
    const std::string piece(600000, 'x');
    // A single byte cannot hold the two-byte type. The two long pieces make 1,200,002 bytes
    // together, so the limit counts the whole message and not one frame. The bare headers announce
    // 0x100000 bytes and 2^32 + 16 bytes, and are refused before any payload comes; a length cut
    // to 32 bits would read the second as 16.
    const std::pair<std::string, BrowserFrameFault> cases[] = {
        {Frame(Opcode::kText, "hi"), BrowserFrameFault::kRefusedFrame},
        {Frame(Opcode::kClose, ""), BrowserFrameFault::kRefusedFrame},
        {Frame(Opcode::kBinary, "\x01"), BrowserFrameFault::kNoType},
        {Frame(Opcode::kContinuation, "ab"), BrowserFrameFault::kBrokenMessage},
        {Frame(Opcode::kBinary, "ab", false) + Frame(Opcode::kBinary, "cd"), BrowserFrameFault::kBrokenMessage},
        {Frame(Opcode::kBinary, "ab" + piece, false) + Frame(Opcode::kContinuation, piece),
         BrowserFrameFault::kTooLong},
        {"\x82\x7F\x00\x00\x00\x00\x00\x10\x00\x00"s, BrowserFrameFault::kTooLong},
        {"\x82\x7F\x00\x00\x00\x01\x00\x00\x00\x10"s, BrowserFrameFault::kTooLong},
        // A ping or a pong carries 125 bytes at most.
        {Frame(Opcode::kPing, std::string(126, 'p')), BrowserFrameFault::kTooLong},
        {Frame(Opcode::kPong, std::string(60000, 'p')), BrowserFrameFault::kTooLong},
        {Frame(Opcode::kPing, std::string(125, 'p')), BrowserFrameFault::kNone},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(Read<WebSocketReader>(bytes, bytes.size()).second, expected) << testing::PrintToString(bytes);
    }
}

TEST(WebSocketReader, ReadsNoMoreFramesThanItsSinkTakesAndKeepsTheRestForLater) {
    std::string stream;
    for (const char name : std::string_view("abcde")) stream += Frame(Opcode::kBinary, "\x00\x01"s + name);
    stream += Frame(Opcode::kPing, "p");
    WebSocketReader reader;
    Seen seen;
    // Takes a and b; c, d, e and the ping stay in the reader.
    seen.framesLeft = 2;
    ASSERT_EQ(reader.Feed(AsBytes(stream), seen), BrowserFrameFault::kNone);
    EXPECT_THAT(seen.messages, testing::ElementsAre("1:a", "1:b"));
    EXPECT_TRUE(reader.HasWaiting());
    // The next turn: what waits comes before what is fed now.
    seen.framesLeft = 3;
    // The three frames allowed are c, d and e, so the ping and the new z wait.
    ASSERT_EQ(reader.Feed(AsBytes(Frame(Opcode::kBinary, "\x00\x02z"s)), seen), BrowserFrameFault::kNone);
    EXPECT_THAT(seen.messages, testing::ElementsAre("1:a", "1:b", "1:c", "1:d", "1:e"));
    EXPECT_TRUE(seen.pings.empty());
    seen.framesLeft = 2;
    // Feeding nothing still reads what waits. The ping uses up one of the two frames and z the
    // other.
    ASSERT_EQ(reader.Feed({}, seen), BrowserFrameFault::kNone);
    EXPECT_THAT(seen.messages, testing::ElementsAre("1:a", "1:b", "1:c", "1:d", "1:e", "2:z"));
    EXPECT_THAT(seen.pings, testing::ElementsAre("p"));
    EXPECT_FALSE(reader.HasWaiting());
    // Nor does the memory of what waited stay with it.
    EXPECT_EQ(reader.HeldMemory(), 0u);
}

TEST(WebSocketReader, HoldsNothingBetweenMessages) {
    WebSocketReader reader;
    Seen seen;
    ASSERT_EQ(reader.Feed(AsBytes(Frame(Opcode::kBinary, "\x00\x01"s)), seen), BrowserFrameFault::kNone);
    // Longer than 65535 bytes, so this frame has the eight-byte length.
    ASSERT_EQ(reader.Feed(AsBytes(Frame(Opcode::kBinary, "\x00\x01"s + std::string(70000, 'x'))), seen),
              BrowserFrameFault::kNone);
    ASSERT_EQ(reader.Feed(AsBytes(Frame(Opcode::kPing, "")), seen), BrowserFrameFault::kNone);
    EXPECT_EQ(seen.messages.size(), 2u);
    EXPECT_EQ(reader.HeldMemory(), 0u);
    // A frame of a message begun holds its bytes.
    ASSERT_EQ(reader.Feed(AsBytes(Frame(Opcode::kBinary, "\x00\x01"s, false)), seen), BrowserFrameFault::kNone);
    // The two type bytes must be kept until the message ends, but no large buffer may be set aside
    // for them.
    EXPECT_GE(reader.HeldMemory(), 2u);
    EXPECT_LE(reader.HeldMemory(), 64u);
}

TEST(WebSocketReader, AnUnfinishedMessageHoldsAboutAsMuchMemoryAsItHasBytes) {
    const std::string piece(600000, 'x');
    WebSocketReader reader;
    Seen seen;
    const std::string first = Frame(Opcode::kBinary, "\x00\x01"s + piece, false);
    for (size_t at = 0; at < first.size(); at += 4096) {
        ASSERT_EQ(reader.Feed(AsBytes(std::string_view(first).substr(at, 4096)), seen), BrowserFrameFault::kNone);
    }
    EXPECT_GE(reader.HeldMemory(), piece.size());
    // A buffer that doubled as it grew could far exceed this bound, which leaves just 4096 bytes
    // over the piece.
    EXPECT_LE(reader.HeldMemory(), piece.size() + 4096);
    ASSERT_EQ(reader.Feed(AsBytes(Frame(Opcode::kContinuation, "!")), seen), BrowserFrameFault::kNone);
    ASSERT_EQ(seen.messages.size(), 1u);
    // The body is the 600000 bytes and the "!"; the two type bytes are not part of it.
    EXPECT_EQ(seen.messages[0].size(), std::string("1:").size() + piece.size() + 1);
    // Its memory goes with it.
    EXPECT_LT(reader.HeldMemory(), 4096u);
}

TEST(PlainFrameReader, ReadsThePlugInsFramesAndItsPolicyRequest) {
    // A plain frame is a two-byte type, a four-byte length and the body, highest byte first: 00
    // 02, 00 00 00 03, "abc". The two FE bytes before it give no message. The policy request has
    // no length and ends at its ">", so the frame of type 7 starts right after it.
    const std::string stream =
        "\xFE\xFE\x00\x02\x00\x00\x00\x03"
        "abc"s +
        "<policy-file-request/>" + "\x00\x07\x00\x00\x00\x00"s;
    for (size_t size = 1; size <= stream.size(); ++size) {
        const auto [seen, fault] = Read<PlainFrameReader>(stream, size);
        EXPECT_EQ(fault, BrowserFrameFault::kNone);
        EXPECT_THAT(seen.messages, testing::ElementsAre("2:abc", "7:")) << size;
        EXPECT_THAT(seen.policies, testing::ElementsAre("<policy-file-request/>")) << size;
    }
    // A request that never closes must not be gathered without end.
    EXPECT_EQ(Read<PlainFrameReader>("<" + std::string(1200, 'a'), 64).second, BrowserFrameFault::kTooLong);
    // The header alone announces 0x100000 bytes, which is enough to refuse it.
    EXPECT_EQ(Read<PlainFrameReader>("\x00\x02\x00\x10\x00\x00"s, 6).second, BrowserFrameFault::kTooLong);

    // Its frames too take their share of a turn.
    PlainFrameReader reader;
    Seen seen;
    seen.framesLeft = 1;
    ASSERT_EQ(reader.Feed(AsBytes(stream), seen), BrowserFrameFault::kNone);
    EXPECT_THAT(seen.messages, testing::ElementsAre("2:abc"));
    seen.framesLeft = SIZE_MAX;
    ASSERT_EQ(reader.Feed({}, seen), BrowserFrameFault::kNone);
    EXPECT_THAT(seen.messages, testing::ElementsAre("2:abc", "7:"));
}

// Up to 125 the length sits in the second byte. There 0x7E announces two length bytes, as for 202,
// which is 00 CA, and 0x7F announces eight, as for 65536.
TEST(WebSocketFrameHeader, TakesTheShortestLengthThatFits) {
    EXPECT_EQ(WebSocketFrameHeader(125, Opcode::kBinary), "\x82\x7D");
    EXPECT_EQ(WebSocketFrameHeader(202, Opcode::kBinary), "\x82\x7E\x00\xCA"s);
    EXPECT_EQ(WebSocketFrameHeader(65536, Opcode::kPong), "\x8A\x7F\x00\x00\x00\x00\x00\x01\x00\x00"s);
}

}  // namespace
}  // namespace orvak::server
