#include <gmock/gmock.h>

#include "support/test_server.h"

namespace orvak::server {
namespace {

using test::TestServer;
using testing::ElementsAre;

// The host of these tests starts no command, so an allowed shell() gives null.
constexpr char kWorld[] = R"(
/world/New()
	world.log << "[shell("true")]|[shell("TRUE -x")]|[shell("true -y")]|[shell("true; echo")]"
	world.log << call_ext("libc.so.6", "strerror")()
	world.log << call_ext("libc.so.6", "strerror")()
	del world
)";

TEST(OutsideCode, ASafeWorldRunsWhatTheHostAllows) {
    TestServer server;
    server.grantsPermission = true;
    server.Start(kWorld, {"-safe"});
    ASSERT_TRUE(server.RunToEnd());
    EXPECT_EQ(server.log, "|||\nSuccess\nSuccess\n");
    // A program is allowed once, by its own name; a line that can run more is asked for each time.
    EXPECT_THAT(server.questions,
                ElementsAre("Allow execution of command 'true'?", "Allow execution of command 'TRUE -x'?",
                            "Allow execution of command 'true; echo'?", "Allow access to library 'libc.so.6'?"));
}

TEST(OutsideCode, ASafeWorldRunsNothingThatTheHostRefuses) {
    TestServer server;
    server.Start(kWorld, {"-safe"});
    EXPECT_TRUE(server.RunUntilLogHas("runtime error: Safety violation: tried to use shell()")) << server.log;
    EXPECT_THAT(server.questions, ElementsAre("Allow execution of command 'true'?"));
}

}  // namespace
}  // namespace orvak::server
