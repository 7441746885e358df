#include "server/procs/proc_frame.h"

#include <gmock/gmock.h>

#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/procs/execution.h"
#include "support/test_server.h"

namespace orvak::server {
namespace {

constexpr std::string_view kCrowdWorld = R"(
var/global/back = 0
/world/New()
	for(var/i in 1 to 3000)
		spawn() Nap()
/world/proc/Nap()
	sleep(1)
	back++
	if(back == 3000) world.log << "all back"
)";

size_t IdleFramesOf(std::string_view procName) {
    for (ProcId id = 0; id < world.procs.size(); ++id) {
        if (StringText(world.procs[id]->name) != procName) continue;
        size_t count = 0;
        for (const ProcFrame* frame = PrepareProc(id)->idleFrames; frame; frame = frame->caller) ++count;
        return count;
    }
    return 0;
}

// The frames of a proc that a whole crowd was in at once are not all kept for the next calls: scattered through the
// heap, they would keep the memory that the crowd used from going back to the system once it has left.
TEST(ProcFrames, AProcThatACrowdWasInKeepsOnlyAFewFramesForItsNextCalls) {
    test::TestServer host;
    host.Start(kCrowdWorld);
    ASSERT_TRUE(host.RunUntilLogHas("all back"));
    EXPECT_GE(IdleFramesOf("Nap"), 1u);
    EXPECT_LE(IdleFramesOf("Nap"), FrameLayout::kMostIdleFrames);
    EXPECT_LE(IdleFramesOf("New"), FrameLayout::kMostIdleFrames);
}

}  // namespace
}  // namespace orvak::server
