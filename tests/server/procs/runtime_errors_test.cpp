/*
 * Runs a world whose error handler itself fails, and checks in the log how many such failures it
 * takes to end the world. Topic spawns one failing proc per tick, and at tick 20 a last message
 * shows whether the world is still alive.
 */
#include "server/procs/runtime_errors.h"

#include <gmock/gmock.h>

#include "support/test_server.h"

namespace orvak::server {
namespace {

size_t CountOf(std::string_view text, std::string_view part) {
    size_t count = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A world whose `Error` proc fails on every error it is given.
constexpr char kFailingHandler[] = R"(
/world/Error(exception/error)
	var/list/none
	none.len = 1
/proc/Fail()
	var/list/none
	none.Add(1)
/world/Topic(times)
	for(var/i = 1 to text2num(times))
		spawn(i) Fail()
	spawn(20)
		world.log << "still running"
		del world
)";

TEST(CriticalErrors, AWorldEndsWhenItsErrorProcHasFailedMoreThanFiveTimes) {
    for (const int failures : {5, 9}) {
        test::TestServer server;
        server.Start(kFailingHandler);
        server.SendWorldTopicMsg(std::to_string(failures));
        ASSERT_TRUE(server.RunToEnd()) << server.log;
        // With 9 failures the sixth ends the world, so six errors are logged and tick 20 is not
        // reached. With 5 the world lives on and deletes itself.
        const bool ends = failures > 5;
        EXPECT_EQ(CountOf(server.log, "Shutting down after encountering too many critical errors\n"), ends ? 1u : 0u);
        EXPECT_EQ(CountOf(server.log, "runtime error: "), ends ? 6u : 5u) << server.log;
        EXPECT_EQ(CountOf(server.log, "still running"), ends ? 0u : 1u);
    }
}

}  // namespace
}  // namespace orvak::server
