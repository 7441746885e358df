// What the input of all links together may take of a turn of the loop, and how those who wait for theirs are served.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "net/links/frame_format.h"
#include "net/links/socket_lib.h"
#include "platform/io/event_loop.h"
#include "support/recording_link.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;
using test::LinkPort;
using test::RecordingLink;
using test::WirePeer;

constexpr uint16_t kFiller = 2;
/// More than a link may begin in a turn, so that each of the crowd is left with input.
constexpr size_t kFramesEach = 1000;

struct TallyLink : RecordingLink {
    void HandleMsg(NetMsg& message) override {
        if (message.type != kFiller) return RecordingLink::HandleMsg(message);
        ++fillers;
    }
    size_t fillers = 0;
    /// Stops reading at the end of its next call, as a link does that must wait for something else.
    bool pausesAfterReading = false;

protected:
    void InputRead() override {
        if (std::exchange(pausesAfterReading, false)) PauseInput(true);
    }
};

std::string Fillers(size_t count) {
    ByteQueue out;
    for (size_t i = 0; i < count; ++i) AppendFrame(out, kFiller, {}, 0, {});
    return std::string(AsText(out.Bytes()));
}

/// A compressed block of fillers: what it holds is in the link's hands once the frame is read, not the system's.
std::string BlockOfFillers(size_t count) {
    const NetMsg block = CompressFrames(AsBytes(Fillers(count)));
    ByteQueue out;
    AppendFrame(out, block.type, block.Body());
    return std::string(AsText(out.Bytes()));
}

/// A crowd whose every link has been sent its frames, which the loop has yet to read.
struct Crowd {
    Crowd(LinkPort<TallyLink>& port, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            peers.emplace_back(port.Port());
            links.push_back(&port.NextLink());
        }
        test::PumpUntilIdle();
        const std::string frames = Fillers(kFramesEach);
        for (WirePeer& peer : peers) peer.Send(frames);
    }

    size_t Handled() const {
        return std::accumulate(links.begin(), links.end(), size_t{0},
                               [](size_t sum, const TallyLink* link) { return sum + link->fillers; });
    }
    size_t Sent() const { return links.size() * kFramesEach; }
    bool EachHasBeenHeard() const {
        return std::ranges::all_of(links, [](const TallyLink* link) { return link->fillers > 0; });
    }

    std::list<WirePeer> peers;
    std::vector<TallyLink*> links;
};

/// The messages that the next turn of the loop handled.
size_t HandledInATurn(const Crowd& crowd) {
    const size_t before = crowd.Handled();
    platform::EventLoop::Main().RunOnce(10ms);
    return crowd.Handled() - before;
}

TEST(TurnShare, ACrowdOfSendersTakesTheShareOfATurnWhateverItsSize) {
    for (const size_t size : {8, 40, 160}) {
        LinkPort<TallyLink> port;
        const Crowd crowd(port, size);
        size_t most = 0;
        int turns = 0;
        for (; crowd.Handled() < crowd.Sent() && turns < 1000; ++turns) most = std::max(most, HandledInATurn(crowd));
        EXPECT_EQ(crowd.Handled(), crowd.Sent()) << size;
        EXPECT_LE(most, SocketLib::kMessagesPerTurnInAll) << size;
        // Each of a few has all that a link may have in a turn; a crowd has the share and no more.
        EXPECT_GE(most, std::min(size * SocketLib::kMessagesPerTurn, SocketLib::kMessagesPerTurnInAll) / 2) << size;
        EXPECT_LE(static_cast<size_t>(turns), 2 * crowd.Sent() / most + 2) << size;
    }
}

TEST(TurnShare, ALinkThatComesToABusyCrowdIsHeardWithinAFewTurns) {
    constexpr size_t kCrowd = 160;
    LinkPort<TallyLink> port;
    const Crowd crowd(port, kCrowd);
    static_cast<void>(HandledInATurn(crowd));
    WirePeer newcomer(port.Port());
    TallyLink& link = port.NextLink();
    newcomer.Send(Fillers(1));
    int turns = 1;
    for (; link.fillers == 0 && turns < 100; ++turns) static_cast<void>(HandledInATurn(crowd));
    EXPECT_LT(crowd.Handled(), crowd.Sent() / 2) << "the crowd was still sending";
    EXPECT_LE(turns, 3);
    // Those that waited longest went before it.
    EXPECT_TRUE(crowd.EachHasBeenHeard());
}

TEST(TurnShare, ALinkThatStopsReadingWhileItWaitsForItsShareHasItsHeldInputTakenOnceItReadsAgain) {
    enum class Pause : uint8_t { kWhileItWaits, kAsItsRefusedCallEnds };
    // A link that waits for room to write, as one whose reply is going does, keeps its socket registered meanwhile;
    // one that only read has none while it does not.
    const struct {
        Pause pause;
        bool writes;
        const char* name;
    } cases[] = {
        {Pause::kWhileItWaits, true, "while it waits, writing"},
        {Pause::kAsItsRefusedCallEnds, true, "as its refused call ends, writing"},
        {Pause::kWhileItWaits, false, "while it waits"},
        {Pause::kAsItsRefusedCallEnds, false, "as its refused call ends"},
    };
    for (const auto& [pause, writes, name] : cases) {
        SCOPED_TRACE(name);
        LinkPort<TallyLink> port;
        WirePeer peer(port.Port());
        TallyLink& link = port.NextLink();
        link.pausesAfterReading = pause == Pause::kAsItsRefusedCallEnds;
        link.wantsOutput = writes;
        link.UpdateCallbacks();
        peer.Send(BlockOfFillers(kFramesEach));
        ASSERT_TRUE(test::PumpUntil([&link] { return link.fillers > 0; }));
        ASSERT_LT(link.fillers, kFramesEach) << "it was left holding input";
        if (pause == Pause::kWhileItWaits) link.PauseInput(true);
        ASSERT_TRUE(link.IsInputPaused());
        // Its turn comes and goes while it does not read.
        for (int i = 0; i < 3; ++i) platform::EventLoop::Main().RunOnce(10ms);
        const size_t whilePaused = link.fillers;

        // The peer sends nothing more.
        link.PauseInput(false);
        int turns = 0;
        for (; link.fillers < kFramesEach && turns < 100; ++turns) platform::EventLoop::Main().RunOnce(10ms);
        EXPECT_EQ(link.fillers, kFramesEach);
        EXPECT_LE(static_cast<size_t>(turns), (kFramesEach - whilePaused) / SocketLib::kMessagesPerTurn + 2);
        EXPECT_FALSE(link.IsClosed());
    }
}

}  // namespace
}  // namespace orvak
