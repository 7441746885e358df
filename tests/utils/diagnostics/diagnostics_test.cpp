/*
 * Checks who receives debug reports when several recorders exist, and how the crash trace file
 * grows and is cut back. The trace test works through one file step by step, so its calls depend
 * on their order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "support/debug_recorder.h"
#include "support/temp_folder.h"
#include "utils/diagnostics/crash_trace.h"

namespace orvak {
namespace {

TEST(DebugIO, OnlyTheNewestReceivesReports) {
    std::optional<test::DebugRecorder> first(std::in_place);
    test::DebugRecorder second;
    std::optional<test::DebugRecorder> third(std::in_place);
    // Ending an older recorder leaves the newest in charge.
    first.reset();
    InternalBugPrinter("%d\n", 1);
    InternalDebugPrinter("%d\n", 2);
    EXPECT_EQ(third->Take(), "BUG: 1\n2\n");

    third.reset();
    // With the newest gone, reports are dropped; the older recorder does not take over again.
    InternalBugPrinter("dropped\n");
    EXPECT_EQ(second.Take(), "");
}

TEST(CrashTrace, KeepsEarlierRunsAndOnlyTheLastTick) {
    // Static, because the lambda below captures nothing and could not reach a local.
    static std::string path;
    const test::TempFolder folder;
    path = folder.Write("trace.txt", "old");
    SetCrashTracePath([] { return path; });
    TraceCheckpoint();
    EXPECT_EQ(folder.Read("trace.txt"), "old");

    orvak_crash_trace = 1;
    TraceCheckpoint();
    EXPECT_TRUE(folder.Read("trace.txt").starts_with("old\n\n\n\ntests/utils/diagnostics/diagnostics_test.cpp:"));
    InternalCrashTrace(CrashTraceMode::kRewind, "tick", 1);
    InternalCrashTrace(CrashTraceMode::kSetMark, "mark", 2);
    // Rewinding cuts the file back to the mark set after "tick:1", so "mark:2" is replaced by
    // "tick:3".
    InternalCrashTrace(CrashTraceMode::kRewind, "tick", 3);
    EXPECT_EQ(folder.Read("trace.txt"), "old\n\n\n\ntick:1\n\n\n\n\ntick:3\n");

    // Stopping also cuts back to the mark, and it clears the switch that TraceCheckpoint depends
    // on.
    InternalCrashTrace(CrashTraceMode::kStop, "stop", 4);
    EXPECT_EQ(folder.Read("trace.txt"), "old\n\n\n\ntick:1\n");
    EXPECT_EQ(orvak_crash_trace, 0);
    SetCrashTracePath(nullptr);
}

}  // namespace
}  // namespace orvak
