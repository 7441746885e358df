/*
 * Pins the exact bytes that message fields, scrambling and run ids take, and checks that short or
 * falsified bodies are reported or refused.
 */
#include "net/links/net_msg.h"

#include <gtest/gtest.h>

#include <string>

#include "net/links/frame_format.h"
#include "support/debug_recorder.h"

namespace orvak {
namespace {

using namespace std::string_literals;

TEST(NetMsg, FieldsHaveTheirWireForms) {
    NetMsg message(7);
    message.PutShortOrLong(0x0102, false);
    message.PutCompactLong(32767);
    // Up to 32767 a compact long takes two bytes, low byte first. Above that, the top bit of the
    // first word marks a second one: 32768 has low 15 bits of 0, giving 00 80, then 32768 >> 15 =
    // 1, giving 01 00.
    message.PutCompactLong(32768);
    message.PutString("hi");
    message.PutLongString("abc");
    EXPECT_EQ(AsText(message.Body()), "\x02\x01\xFF\x7F\x00\x80\x01\x00hi\0\x03\0abc"s);

    // A length of 65535 would equal the marker FF FF, so the marker is followed by the length in
    // four bytes. The fields before it take 2 + 2 + 4 + 3 + 5 = 16 bytes.
    const std::string longText(65535, 'x');
    message.PutLongString(longText);
    message.PutCompactLong(INT32_MAX);
    EXPECT_EQ(AsText(message.Body()).substr(16, 6), "\xFF\xFF\xFF\xFF\0\0"s);

    const NetMsg moved = std::move(message);
    NetMsgReader fields(moved);
    EXPECT_EQ(fields.GetShort(), 0x0102);
    EXPECT_EQ(fields.GetCompactLong(), 32767u);
    EXPECT_EQ(fields.GetCompactLong(), 32768u);
    EXPECT_EQ(fields.GetText(), "hi");
    EXPECT_EQ(fields.GetLongString(), "abc");
    EXPECT_EQ(fields.GetLongString(), longText);
    EXPECT_EQ(fields.GetCompactLong(), uint32_t{INT32_MAX});
    EXPECT_TRUE(fields.AtEnd() && !moved.HasError());
}

TEST(NetMsg, AnUnderflowIsReportedOnce) {
    test::DebugRecorder debug;
    // Three bytes cannot fill a long, so it reads as 0 and the reader moves to the end; the string
    // read after that adds no second report.
    const NetMsg message(9, AsBytes("abc"));
    NetMsgReader fields(message);
    EXPECT_EQ(fields.GetLong(), 0u);
    EXPECT_EQ(fields.GetString(), "");
    EXPECT_TRUE(fields.AtEnd() && message.HasError());
    EXPECT_EQ(debug.Take(), "BUG: Network message underflow (9,3)\n");
}

TEST(NetMsg, ScramblingFollowsTheRunningSum) {
    NetMsg message(1, AsBytes("\x04\x04\x01"));
    message.Scramble(0x12345678);
    // The added last byte 09 equals the sum 4 + 4 + 1, and unscrambling removes it again.
    EXPECT_EQ(AsText(message.Body()), "\x7C\x6F\x5F\x09");

    NetMsg damaged = message;
    ++damaged.MutableBody()[2];
    EXPECT_FALSE(damaged.Unscramble(0x12345678));
    EXPECT_TRUE(message.Unscramble(0x12345678));
    EXPECT_EQ(AsText(message.Body()), "\x04\x04\x01");
}

TEST(NetMsg, CompressedBodiesMustBeWhatTheyDeclare) {
    const NetMsg packed = CompressMessage(NetMsg(5, AsBytes("payload")));
    constexpr size_t kLengthHigh = 0, kLengthLow = 3, kTypeLow = 5;
    // The length is stored high byte first, so with the 7 bytes of payload a 1 at offset 0
    // declares 16,777,223.
    const std::pair<size_t, uint8_t> lies[] = {
        {kLengthLow, 6}, {kLengthLow, 8}, {kLengthHigh, 1}, {kTypeLow, 161}, {kTypeLow, 228}};
    for (const auto& [offset, byte] : lies) {
        NetMsg message = packed;
        message.MutableBody()[offset] = byte;
        EXPECT_FALSE(message.Uncompress()) << offset << " " << int{byte};
    }
}

TEST(RunIdWriter, ShortensRunsOfThreeAndMore) {
    const auto written = [](const std::string& ids) {
        NetMsg message(1);
        RunIdWriter writer(message);
        for (const char id : ids) writer.PutRunId(id);
        return std::string(AsText(message.Body()));
    };
    const std::string a = "A\0\0\0"s, b = "B\0\0\0"s, marker = "\xFF\xFF\xFF\xFF";
    // The byte after the marker is the run length less two: 3 gives 01 and 256 gives FE, so the
    // 257th A starts anew.
    EXPECT_EQ(written("AAB"), a + a + b);
    EXPECT_EQ(written("AAAB"), a + marker + "\x01" + b);
    EXPECT_EQ(written(std::string(257, 'A')), a + marker + "\xFE" + a);
}

}  // namespace
}  // namespace orvak
