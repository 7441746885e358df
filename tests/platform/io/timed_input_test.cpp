/*
 * Reads real pipes through TimedInput's stdio stream and checks what ends it: the writer closing,
 * the deadline, or a request to end the process. Bytes that arrive before the end are still
 * delivered, and IsCutShort tells an end forced by time from one the writer made.
 */
#include "platform/io/timed_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/io/stop_request.h"

namespace orvak::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TimedInput, EndsAtItsDeadlineWhatAPipeHeldOpenNeverSends) {
    struct Case {
        const char* what;
        bool writerCloses;
        bool cutShort;
    } cases[] = {
        {"a writer that closes ends the stream at once", true, false},
        {"one that stalls ends it at the deadline", false, true},
    };
    for (const Case& row : cases) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], "abc", 3), 3);
        // A pipe gives its end only once its write end is closed, so the stalling case keeps
        // ends[1] open until after the checks.
        if (row.writerCloses) close(ends[1]);
        const Clock::time_point start = Clock::now();
        const TimedInput input(ends[0], start + 300ms);
        char read[10];
        EXPECT_EQ(std::fread(read, 1, sizeof read, input.Stream()), 3u) << row.what;
        EXPECT_EQ(std::string(read, 3), "abc") << row.what;
        EXPECT_EQ(input.IsCutShort(), row.cutShort) << row.what;
        // 250ms lies below the 300ms deadline, so an end that early cannot be the deadline's.
        EXPECT_LT(Clock::now() - start, row.cutShort ? 2s : 250ms) << row.what;
        EXPECT_GE(Clock::now() - start, row.cutShort ? 300ms : 0ms) << row.what;
        close(ends[0]);
        if (!row.writerCloses) close(ends[1]);
    }
}

// In a process of its own, since the request lasts as long as the process.
TEST(TimedInput, ARequestToEndCutsItShortByTheGraceAfterIt) {
    const auto cutShortInTime = [] {
        int ends[2];
        if (pipe(ends) != 0) return false;
        const Clock::time_point start = Clock::now();
        // The 60s deadline is far off, so only the request can end the read in the time allowed.
        const TimedInput input(ends[0], start + 60s);
        NoteStopRequest();
        char read = 0;
        return std::fread(&read, 1, 1, input.Stream()) == 0 && input.IsCutShort() &&
               Clock::now() - start < kStopGrace + 500ms;
    };
    EXPECT_EXIT(std::exit(cutShortInTime() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvak::platform
