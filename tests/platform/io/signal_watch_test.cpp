#include "platform/io/signal_watch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/io/event_loop.h"

namespace orvak::platform {
namespace {

/// Raises the signals one by one, each heard by the loop before the next, and counts the requests to stop that it
/// delivers.
int DeliverInTurn(std::initializer_list<int> numbers) {
    int heard = 0;
    const SignalWatch watch(EventLoop::Main(), [&](Signal signal) { heard += signal == Signal::kStopRequested; });
    for (const int number : numbers) {
        raise(number);
        EventLoop::Main().RunOnce(std::chrono::milliseconds{100});
    }
    return heard;
}

// Each of these runs in a process of its own, which the signals may end.
TEST(SignalWatch, AHangUpAsksToStopAsTheOthersDo) {
    EXPECT_EXIT(std::exit(DeliverInTurn({SIGHUP, SIGINT})), testing::ExitedWithCode(2), "");
}

TEST(SignalWatch, TheThirdRequestEndsTheProgramWhateverItDoes) {
    EXPECT_EXIT(std::exit(DeliverInTurn({SIGTERM, SIGHUP, SIGTERM})), testing::KilledBySignal(SIGTERM), "");
}

TEST(SignalWatch, AHangUpThatTheProgramWasStartedToIgnoreStaysIgnored) {
    const auto ignoringHangUps = [] {
        signal(SIGHUP, SIG_IGN);
        return DeliverInTurn({SIGHUP, SIGHUP, SIGHUP, SIGTERM});
    };
    EXPECT_EXIT(std::exit(ignoringHangUps()), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace orvak::platform
