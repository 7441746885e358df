/*
 * Drives ClientSocket links from the outside: a WirePeer or a second link exchanges bytes with
 * them while the test turns the event loop. RecordingLink keeps the messages it receives, so that
 * content, order and loss can be compared. Delivery takes turns of the loop, so checks on what
 * arrived follow PumpUntil, PumpUntilIdle or a receiving call on the peer. The tests go from
 * framing and limits to fairness between links, the ways of closing, handover to other protocols,
 * and how long a link lives.
 */
#include "net/links/client_socket.h"

#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <string>
#include <thread>

#include "net/links/link_tasks.h"
#include "net/links/socket_lib.h"
#include "platform/clocks.h"
#include "platform/io/event_loop.h"
#include "support/cost_meter.h"
#include "support/debug_recorder.h"
#include "support/recording_link.h"

namespace orvak {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using namespace test;
using testing::ElementsAre;
using Received = RecordingLink::Received;

constexpr uint32_t kKey = 0xC0FFEE11;

// The sequence number is optional so that a frame without one differs from a frame numbered 0.
std::string Frame(const NetMsg& message, uint32_t key = 0, std::optional<uint16_t> number = {}) {
    ByteQueue out;
    AppendFrame(out, message.type, message.Body(), key, number);
    return std::string(AsText(out.Bytes()));
}

NetMsg Text(uint16_t type, std::string_view body) {
    return {type, AsBytes(body)};
}

// The size is also the seed, so equal sizes give the same bytes on every run.
std::string Noise(size_t size) {
    std::mt19937 random(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

TEST(Links, EveryKindOfFrameArrivesWhereverItIsSplit) {
    const std::string block = Frame(Text(3, "in"), kKey, 13) + Frame(Text(4, ""), kKey, 14);
    NetMsg bigBody = Text(5, "big");
    bigBody.Scramble(kKey);
    // The sequence numbers run from 10 to 15 through the whole wire. The block's own frame takes
    // 12, the two frames inside it 13 and 14, and the big frame, written out by hand, 15. Its size
    // field says 4 for the three letters of "big" because scrambling adds a byte.
    const std::string wire = Frame(Text(1, "one"), kKey, 10) + Frame(CompressMessage(Text(2, "two")), kKey, 11) +
                             Frame(CompressFrames(AsBytes(block)), 0, 12) + "\0\x0F\0\xA0\0\x06\0\x05\0\0\0\x04"s +
                             std::string(AsText(bigBody.Body()));
    LinkPort port;
    // Each position is tried as the break between two sends, so headers, numbers and bodies are
    // all cut somewhere. Position 0 would cut nothing and is used for Trickle.
    for (size_t split = 0; split <= wire.size(); ++split) {
        WirePeer peer(port.Port());
        RecordingLink& link = port.NextLink();
        link.scrambleKey = kKey;
        link.sequenceMode = SequenceMode::kIncoming;
        link.sequenceNumber = 10;
        peer.Send(wire.substr(0, split));
        // The link has to read the first part before the rest is sent, or both could arrive as one
        // piece.
        PumpUntilIdle();
        split == 0 ? peer.Trickle(wire) : peer.Send(wire.substr(split));
        peer.EndOutput();
        ASSERT_TRUE(PumpUntil([&] { return link.IsClosed(); }));
        ASSERT_THAT(link.messages, ElementsAre(Received(1, "one"), Received(2, "two"), Received(3, "in"),
                                               Received(4, ""), Received(5, "big")))
            << split;
        // Counts the bytes as they travelled, not as they were after inflating.
        EXPECT_EQ(link.stats.read.wireBytes, wire.size());
    }
}

TEST(Links, BigScrambledMessagesArriveInOrderBeforeAnOrderlyClose) {
    LinkPort port;
    RecordingLink sender;
    RecordingLink& receiver = port.ConnectFrom(sender);
    sender.sequenceMode = SequenceMode::kOutgoing;
    receiver.sequenceMode = SequenceMode::kIncoming;
    // Both ends need the same key and the same starting number before the first message, since a
    // difference in either aborts the link.
    receiver.sequenceNumber = sender.sequenceNumber;
    receiver.sequenceRuleVersion = sender.sequenceRuleVersion = 515;
    receiver.scrambleKey = sender.scrambleKey = kKey;

    std::vector<Received> sent;
    // 65535 is the largest number that 16 bits hold, so the sizes around it need both short and
    // long length fields. The 3 bytes at the end must not overtake the 9,000,000 before them.
    for (const size_t size : {0, 1024, 65534, 65535, 65536, 9'000'000, 3}) {
        sent.emplace_back(sent.size() + 1, Noise(size));
        const NetMsg message = Text(sent.back().first, sent.back().second);
        EXPECT_TRUE(sender.SendMsg(size == 65536 ? CompressMessage(message) : message));
    }
    sender.Close();
    ASSERT_TRUE(PumpUntil([&] { return receiver.IsClosed() && sender.IsClosed(); }));
    EXPECT_TRUE(receiver.messages == sent);
    EXPECT_EQ(sender.disconnections, 1);
}

TEST(Links, BigFramesAreRefusedToOldPeersAndNoMessageCloses) {
    LinkPort port;
    WirePeer peer(port.Port());
    RecordingLink& link = port.NextLink();
    const NetMsg big = Text(7, std::string(70000, 'x'));
    // Peers get big frames from version 341 on. The refusal at 340 must leave the link open,
    // because the same message is sent over it next.
    link.peerVersion = 340;
    EXPECT_FALSE(link.SendMsg(big));
    link.peerVersion = 341;
    EXPECT_TRUE(link.SendMsg(big));
    // The header takes 10 bytes, which with the body makes 70010. Its last four are the size, high
    // byte first: 0x00011170 is 70000.
    EXPECT_EQ(peer.Receive(70010).substr(0, 11), "\0\xA0\0\x06\0\x07\0\x01\x11\x70x"s);
    EXPECT_FALSE(link.SendMsg(NetMsg()));
    EXPECT_TRUE(link.IsClosed());
}

TEST(Links, HostileInputCostsOnlyItsOwnLink) {
    const std::string compressed = Frame(CompressMessage(Text(2, "x")));
    std::string manyLines;
    for (int i = 0; i < 101; ++i) manyLines += "\b\bline\r\n";
    // Each case pairs the bytes sent with the report expected, where an empty one means that the
    // link closes without a word. The second claims a size of 0x01000000, which is 16777216. The
    // fifth states an inflated size of 9, low byte first, and has 6 - 4 = 2 zipped bytes left. Two
    // others put a compressed message or another block inside a block.
    const std::pair<std::string, std::string> cases[] = {
        {"\x04\0\0\0"s, ""},
        {"\0\xA0\0\x06\0\x01\x01\0\0\0"s, "Big message 1,16777216 received, shutting down\n"},
        {"\0\xA0\0\x02\0\x01"s, ""},
        {"\0\xA1\0\x03xyz"s, ""},
        {"\0\xE4\0\x06\x09\0\0\0xy"s, "BUG: Failed to decompress message of length 9 (zipped 2)\n"},
        {Frame(CompressFrames(AsBytes(compressed))), ""},
        {Frame(CompressFrames(AsBytes(Frame(CompressFrames({}))))), ""},
        {"<" + std::string(1000, 'x'), ""},
        {"\b\b" + std::string(501, 'x'), ""},
        {manyLines, ""},
        {"zz" + Noise(100'000), ""},
    };
    DebugRecorder debug;
    LinkPort port;
    WirePeer friendly(port.Port());
    RecordingLink& bystander = port.NextLink();
    WirePeer liar(port.Port());
    // The size 0x00FFFFFF is one below the refused 16777216, so this link must go on waiting for
    // the rest although only 9 bytes follow.
    liar.Send("\0\xA0\0\x06\0\x01\0\xFF\xFF\xFFonly this"s);
    RecordingLink& waiting = port.NextLink();

    for (const auto& [bytes, report] : cases) {
        WirePeer hostile(port.Port());
        RecordingLink& link = port.NextLink();
        hostile.Send(bytes);
        // This is also the wait: it ends when the link has closed the connection.
        hostile.ReceiveToEnd();
        EXPECT_TRUE(link.IsClosed() && link.messages.empty());
        EXPECT_EQ(debug.Take(), report);
    }
    friendly.Send(Frame(Text(1, "still here")));
    EXPECT_TRUE(PumpUntil([&] { return bystander.messages.size() == 1; }));
    // After all the closed links around it, the unfinished message is still being waited for and
    // has not been delivered in part.
    EXPECT_TRUE(waiting.IsReaderBusy() && waiting.messages.empty());
}

TEST(Links, AFloodOfCompressedFramesLeavesOtherLinksTheirTurn) {
    constexpr uint16_t kFiller = 2;
    // Counts the fillers instead of recording them, as there are far too many to keep. Other
    // messages still go to RecordingLink, where the test looks for "who".
    struct TallyLink : RecordingLink {
        void HandleMsg(NetMsg& message) override {
            if (message.type != kFiller) return RecordingLink::HandleMsg(message);
            ++fillers;
        }
        size_t fillers = 0;
    };
    const std::string filler = Frame(Text(kFiller, ""));
    // A sanitized build reads the frames many times slower, so its block inflates to a quarter as many, its flood is
    // shorter and its tick longer.
    const size_t fillersPerBlock = 0xFFFFFF / filler.size() / (test::kBuildSlowdown > 1 ? 4 : 1);
    std::string frames;
    for (size_t i = 0; i < fillersPerBlock; ++i) frames += filler;
    const std::string block = Frame(CompressFrames(AsBytes(frames)));
    constexpr int kBlocks = test::kBuildSlowdown > 1 ? 1 : 10;
    const auto tick = 100ms * test::kBuildSlowdown;

    LinkPort<TallyLink> port;
    WirePeer flood(port.Port());
    TallyLink& flooded = port.NextLink();
    WirePeer player(port.Port());
    TallyLink& other = port.NextLink();
    for (int i = 0; i < kBlocks; ++i) flood.Send(block);
    // The player's message is sent after the flood has begun to arrive, so that it really has to
    // compete with it.
    ASSERT_TRUE(PumpUntil([&] { return flooded.fillers > 0; }));
    // However few bytes each has, a turn of the loop handles only so many of them: a turn may read the link once
    // when it is announced and once more when it was left holding input.
    EXPECT_LE(flooded.fillers, 2 * SocketLib::kMessagesPerTurn);
    const platform::MonotonicTime sent = platform::MonotonicNow();
    player.Send(Frame(Text(1, "who")));
    ASSERT_TRUE(PumpUntil([&] { return !other.messages.empty(); }));
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(platform::MonotonicNow() - sent);
    std::printf("links: an answer waited %lld us behind a flood\n", static_cast<long long>(waited.count()));
    EXPECT_LT(waited, tick);
    // Less than one block may have been read by now. Otherwise the answer could have come after
    // the flood, and the short wait would prove nothing.
    EXPECT_LT(flooded.fillers, fillersPerBlock);
    // Nothing of the flood is lost by waiting.
    EXPECT_TRUE(PumpUntil([&] { return flooded.fillers == kBlocks * fillersPerBlock; }));
    EXPECT_FALSE(flooded.IsClosed());
}

TEST(Links, AWrongKeyOrSequenceNumberAborts) {
    DebugRecorder debug;
    LinkPort port;
    // The key is wrong in both cases. With the right number the link gets as far as decoding; with
    // a wrong one it reports the number instead, so the number is checked first.
    for (const auto& [number, report] : {std::pair(0x1234, "BUG: Failed to decode message 1,3\n"),
                                         std::pair(0x1235, "BUG: Sequence number 1234 expected but 1235 received\n")}) {
        WirePeer peer(port.Port());
        RecordingLink& link = port.NextLink();
        link.scrambleKey = kKey;
        link.sequenceMode = SequenceMode::kIncoming;
        link.sequenceNumber = 0x1234;
        peer.Send(Frame(Text(1, "abc"), kKey + 1, number));
        peer.ReceiveToEnd();
        EXPECT_EQ(debug.Take(), report);
    }
}

TEST(Links, APeerThatNeverReadsIsDropped) {
    LinkPort port;
    WirePeer deaf(port.Port());
    RecordingLink& link = port.NextLink();
    link.maxOutputSize = 1'000'000;
    const NetMsg message = Text(1, std::string(50'000, 'x'));
    // The peer never receives, so output piles up until it passes maxOutputSize and SendMsg
    // returns false. The count only bounds the loop: 10,000 messages of 50,000 bytes are 500 MB.
    for (int i = 0; i < 10'000 && link.SendMsg(message); ++i) PumpUntilIdle();
    EXPECT_TRUE(link.IsClosed());
    // Closing also gives up the output that could not be sent.
    EXPECT_EQ(link.OutputSize(), 0u);
}

TEST(Links, InputIsDeliveredEvenWhenThePeerHasResetTheConnection) {
    LinkPort port;
    WirePeer peer(port.Port());
    RecordingLink& link = port.NextLink();
    peer.Send(Frame(Text(1, "last words")));
    // The loop is not turned between sending and resetting, so the message and the reset are both
    // there for the link to find.
    peer.Reset();
    ASSERT_TRUE(PumpUntil([&] { return link.IsClosed(); }));
    EXPECT_THAT(link.messages, ElementsAre(Received(1, "last words")));
}

/// Hands its connection to a link that reads bare bytes.
struct SniffingLink : RecordingLink {
    // Takes the stream one byte at a time without looking for frames, and returns false once there
    // is nothing to read.
    struct Successor : RecordingLink {
        bool ReadMessages() override {
            uint8_t byte = 0;
            if (ReadData({&byte, 1}) == 0) return false;
            text += static_cast<char>(byte);
            return true;
        }
        std::string text;
    };

    // Everything the first link has already read goes in front of the bar, and what the successor
    // reads itself is added behind it. The socket must be detached before CloseNow, or closing
    // this link would end the connection that the successor now uses.
    bool HandOver(std::string_view kind, std::string_view bytes) {
        successor.text = std::string(kind) + std::string(bytes) + "|";
        successor.Attach(DetachSocket(), GetAddress());
        CloseNow();
        return true;
    }
    bool StartTelnet(std::string_view lineEnd, ByteView first) override {
        return HandOver("telnet" + std::string(lineEnd) + ":", AsText(first));
    }
    bool StartFlash(ByteView request) override { return HandOver("flash:", AsText(request)); }
    bool StartHttp(ByteView first) override { return HandOver("http:", AsText(first)); }

    Successor successor;
};

TEST(Links, AnotherProtocolTakesOverWithoutLosingAByte) {
    // The bar shows where the handover happened, and behind it no byte may be missing or repeated.
    // After a lone line feed the link has already read the l, so that letter is passed along with
    // the call: "telnet\n:l|ook". The \xFE\xFE opening and the \b\b line are not passed on.
    const std::pair<std::string, std::string> cases[] = {
        {"GET /index", "http:GET |/index"},
        {"\xFF\xFB\x01look", "telnet:\xFF\xFB|\x01look"},
        {"\r\nlook", "telnet\r\n:|look"},
        {"\xFE\xFEmore", "flash:|more"},
        {"<policy/>more", "flash:<policy/>|more"},
        {"\b\bnoise\r\nGET /", "http:GET |/"},
        {"\nlook", "telnet\n:l|ook"},
    };
    LinkPort<SniffingLink> port;
    for (const auto& [sent, seen] : cases) {
        WirePeer peer(port.Port());
        SniffingLink& link = port.NextLink();
        peer.Send(sent);
        EXPECT_TRUE(PumpUntil([&] { return link.successor.text.size() >= seen.size(); }));
        EXPECT_EQ(link.successor.text, seen);
    }
}

TEST(Links, ALinkDestroyedByItsHandlerLastsUntilTheHandlerReturns) {
    // Calls Destroy inside its own handler and then goes on using a member. That works if deletion
    // waits for the handler to return, and the order of the words in the log shows whether it did.
    // The log belongs to the test because it has to outlive the link.
    struct Doomed : ClientSocket {
        explicit Doomed(std::string& log) : log(log) {}
        ~Doomed() override {
            CloseNow();
            log += "deleted";
        }
        void HandleMsg(NetMsg&) override {
            Destroy();
            log += "handled ";
        }
        std::string& log;
    };
    LinkPort port;
    std::string log;
    // The test does not delete this link; Destroy arranges for that.
    RecordingLink& far = port.ConnectFrom(*new Doomed(log));
    // Two messages arrive, but "handled" may appear once: after Destroy the second must not be
    // delivered.
    far.WriteData(AsBytes(Frame(Text(1, "")) + Frame(Text(2, ""))));
    ASSERT_TRUE(PumpUntil([&] { return far.IsClosed(); }));
    EXPECT_EQ(log, "handled deleted");
}

TEST(Links, HeldOutputLeavesAtTheThresholdOrAfterTheDelay) {
    LinkPort port;
    WirePeer peer(port.Port());
    RecordingLink& link = port.NextLink();
    link.holdOutput = true;
    // 4095 bytes are one short of the threshold, and the next byte brings them to 4096, which go
    // out at once. The c after that stays below it and leaves when the delay has passed, while
    // Receive is waiting.
    link.WriteData(AsBytes(std::string(4095, 'a')));
    EXPECT_EQ(link.stats.written.wireBytes, 0u);
    link.WriteData(AsBytes("b"));
    EXPECT_EQ(link.stats.written.wireBytes, 4096u);
    link.WriteData(AsBytes("c"));
    EXPECT_EQ(link.stats.written.wireBytes, 4096u);
    EXPECT_TRUE(peer.Receive(4097).ends_with("abc"));
}

/// Runs `work` as the event loop handles a turn, and turns it until nothing is left to do.
void InATurn(const std::function<void()>& work) {
    platform::EventLoop::Main().Post(work);
    PumpUntilIdle();
}

TEST(Links, WhatATurnSendsLeavesInOrderInOneWriteAtItsEnd) {
    LinkPort port;
    WirePeer peer(port.Port());
    RecordingLink& link = port.NextLink();
    std::string sent;
    InATurn([&] {
        for (int i = 0; i < 200; ++i) {
            const NetMsg message = Text(1, std::to_string(i));
            ASSERT_TRUE(link.SendMsg(message));
            link.WriteData(AsBytes("raw"));
            sent += Frame(message) + "raw";
        }
        // 400 pieces have been handed over by now and none has been written. HasPendingOutput does
        // not count what is waiting for the end of the turn.
        EXPECT_EQ(link.stats.writes, 0u);
        EXPECT_FALSE(link.HasPendingOutput());
    });
    EXPECT_EQ(link.stats.writes, 1u);
    EXPECT_EQ(peer.Receive(sent.size()), sent);
}

TEST(Links, WhatATurnSendsBeforeAnyKindOfCloseGoesOut) {
    const std::pair<std::string_view, void (*)(ClientSocket&)> closes[] = {
        {"Close", [](ClientSocket& link) { link.Close(); }},
        {"CloseNow", [](ClientSocket& link) { link.CloseNow(); }},
        {"Abort", [](ClientSocket& link) { link.Abort(); }},
        {"Destroy", [](ClientSocket& link) { link.Destroy(); }},
    };
    LinkPort port;
    for (const auto& [name, close] : closes) {
        WirePeer peer(port.Port());
        RecordingLink& link = port.NextLink();
        InATurn([&] {
            link.SendMsg(Text(1, "first"));
            link.SendMsg(Text(2, "last words"));
            close(link);
        });
        // Asking for a single byte returns both frames, so they must have left together.
        EXPECT_EQ(peer.Receive(1), Frame(Text(1, "first")) + Frame(Text(2, "last words"))) << name;
        // The ways of closing need not end in the same state, so the test asks just that the link
        // is no longer open.
        EXPECT_NE(link.State(), LinkState::kOpen) << name;
    }
}

TEST(Links, AFailedConnectionIsReportedOnceAndTheLinkCanBeUsedAgain) {
    LinkPort port;
    LinkPort closed;
    // Closing the listener leaves a port number at which nothing answers.
    closed.CloseListener();
    RecordingLink link;
    link.Connect("localhost", std::to_string(closed.Port()));
    ASSERT_TRUE(PumpUntil([&] { return link.IsClosed(); }));
    // A failed attempt is reported through Disconnected although Connected was never called.
    EXPECT_EQ(std::pair(link.connections, link.disconnections), std::pair(0, 1));

    port.ConnectFrom(link);
    EXPECT_EQ(link.GetRemotePort(), port.Port());
    EXPECT_EQ(link.GetFirstAddress(), kLocalHostAddress);
}

TEST(Links, ALinkThatEndsItselfWhenItsConnectionFailsIsDeletedOnceAndHearsNothingAfter) {
    struct Quitter : ClientSocket {
        explicit Quitter(std::string& log) : log(log) {}
        ~Quitter() override { log += "deleted"; }
        void HandleMsg(NetMsg&) override {}
        void Connected() override { log += "connected "; }
        // Ending the link from inside this callback means that whoever made the call must not
        // touch it afterwards as if it were still in use.
        void Disconnected() override {
            log += "disconnected ";
            Destroy();
        }
        std::string& log;
    };
    LinkPort closed;
    closed.CloseListener();
    // A name, an address and an empty host may fail at different moments of connecting, yet the
    // log must come out the same.
    for (const std::string host : {"localhost", "127.0.0.1", ""}) {
        std::string log;
        (new Quitter(log))->Connect(host, std::to_string(closed.Port()));
        EXPECT_TRUE(PumpUntil([&] { return log.ends_with("deleted"); })) << host;
        // Turns the loop again after the deletion, so that a late callback would still show in the
        // log.
        PumpUntilIdle();
        EXPECT_EQ(log, "disconnected deleted") << host;
    }
}

TEST(Links, AHandlerMayRunTheEventLoop) {
    LinkPort port;
    WirePeer peer(port.Port());
    RecordingLink& link = port.NextLink();
    link.onMessage = [&](NetMsg& message) {
        // Message 2 comes to this handler as well; without the return it would send another one,
        // and so on.
        if (message.type != 1) return;
        peer.Send(Frame(Text(2, "")));
        PumpUntilIdle();
        // Message 2 is already there when the loop runs inside the handler, but it has to wait
        // until message 1 is finished.
        EXPECT_EQ(link.messages.size(), 1u);
    };
    peer.Send(Frame(Text(1, "")));
    EXPECT_TRUE(PumpUntil([&] { return link.messages.size() == 2; }));
}

TEST(Links, ALoopbackSenderWaitsForItsPartnerAndItsLastMessageSurvivesTheClose) {
    struct Producer : RecordingLink {
        void WriteReady() override {
            // The partner must have handled everything sent so far before the producer is asked
            // for more.
            EXPECT_EQ(static_cast<RecordingLink*>(LoopbackPartner())->messages.size(), sent);
            SendMsg(NetMsg(++sent));
            // Close follows the third message directly, and that message must still arrive.
            if (sent == 3) Close();
        }
        uint16_t sent = 0;
    } producer;
    RecordingLink consumer;
    // Sending each message back makes the pair carry traffic both ways during the test.
    consumer.onMessage = [&](NetMsg& message) { consumer.SendMsg(message); };
    // Set before connecting, because this test sends from WriteReady alone.
    producer.wantsOutput = true;
    producer.ConnectLoopback(&consumer);
    consumer.ConnectLoopback(&producer);
    ASSERT_TRUE(PumpUntil([&] { return producer.IsClosed() && consumer.IsClosed(); }));
    EXPECT_THAT(consumer.messages, ElementsAre(Received(1, ""), Received(2, ""), Received(3, "")));
}

TEST(Links, ATaskFromAnotherThreadKeepsItsLinkAlive) {
    ZalkThreadManager tasks;
    tasks.Init();
    auto link = MakeLink<RecordingLink>();
    std::string seen;
    link->onMessage = [&](NetMsg& message) { seen = AsText(message.Body()); };
    // The thread is joined at once, so the task is in the queue before the test gives up its own
    // hold on the link.
    std::thread([&] { tasks.AddTask(std::make_unique<ZalkThreadTaskHandleNetMsg>(*link, Text(1, "late"))); }).join();
    // From here on the waiting task has to keep the link alive. ProcessCallbacks then delivers the
    // message on this thread.
    link.reset();
    tasks.ProcessCallbacks();
    EXPECT_EQ(seen, "late");
}

}  // namespace
}  // namespace orvak
