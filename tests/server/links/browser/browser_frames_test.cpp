#include "server/links/browser/browser_frames.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace orvak::server {
namespace {

using namespace std::string_literals;
using Opcode = WebSocketReader::Opcode;

struct Seen : BrowserFrameSink {
    bool TakeMessage(NetMsg& message) override {
        messages.push_back(std::to_string(message.type.number) + ":" + std::string(AsText(message.Body())));
        return true;
    }
    void TakePing(ByteView payload) override { pings.emplace_back(AsText(payload)); }
    void TakePolicyRequest(std::string_view text) override { policies.emplace_back(text); }

    std::vector<std::string> messages;
    std::vector<std::string> pings;
    std::vector<std::string> policies;
};

std::string Frame(Opcode opcode, std::string_view payload, bool fin = true, bool masked = true) {
    std::string header = WebSocketFrameHeader(payload.size(), opcode);
    if (!fin) header[0] = static_cast<char>(header[0] & 0x7F);
    if (!masked) return header + std::string(payload);
    header[1] = static_cast<char>(header[1] | 0x80);
    const std::string mask = "\x12\x34\x56\x78";
    std::string body(payload);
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
        if (fault != BrowserFrameFault::kNone) return {seen, fault};
    }
    return {seen, BrowserFrameFault::kNone};
}

TEST(WebSocketReader, GivesWholeMessagesHoweverTheBytesArrive) {
    const std::string long300(300, 'z');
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
    for (size_t size = 1; size <= stream.size(); size += size < 8 ? 1 : 97) {
        const auto [seen, fault] = Read<WebSocketReader>(stream, size);
        EXPECT_EQ(fault, BrowserFrameFault::kNone) << size;
        EXPECT_THAT(seen.messages, testing::ElementsAre("209:abc", "1:" + long300, "2:one", "3:")) << size;
        EXPECT_THAT(seen.pings, testing::ElementsAre("p!"));
    }
}

TEST(WebSocketReader, StopsAtFramesThatBreakTheRules) {
    const std::string piece(600000, 'x');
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
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(Read<WebSocketReader>(bytes, bytes.size()).second, expected) << testing::PrintToString(bytes);
    }
}

TEST(PlainFrameReader, ReadsThePlugInsFramesAndItsPolicyRequest) {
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
    EXPECT_EQ(Read<PlainFrameReader>("<" + std::string(1200, 'a'), 64).second, BrowserFrameFault::kTooLong);
    EXPECT_EQ(Read<PlainFrameReader>("\x00\x02\x00\x10\x00\x00"s, 6).second, BrowserFrameFault::kTooLong);
}

TEST(WebSocketFrameHeader, TakesTheShortestLengthThatFits) {
    EXPECT_EQ(WebSocketFrameHeader(125, Opcode::kBinary), "\x82\x7D");
    EXPECT_EQ(WebSocketFrameHeader(202, Opcode::kBinary), "\x82\x7E\x00\xCA"s);
    EXPECT_EQ(WebSocketFrameHeader(65536, Opcode::kPong), "\x8A\x7F\x00\x00\x00\x00\x00\x01\x00\x00"s);
}

}  // namespace
}  // namespace orvak::server
