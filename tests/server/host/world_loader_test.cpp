/*
 * Compiles one small world and starts a server on its file whole, cut short, with changed bytes or
 * with other line ends, then checks whether it started and what it logged. The fixture keeps the
 * compiled bytes in `sound`; `Load` writes some form of them over the same file and clears the
 * log, so a test must read the log and the file before its next load.
 */
#include <gmock/gmock.h>

#include <random>

#include "platform/io/event_loop.h"
#include "support/test_server.h"

namespace orvak::server {
namespace {

using test::TestServer;
using testing::HasSubstr;

/// It has no loop, so that no damage to it can easily make one that never ends.
constexpr char kWorld[] = R"(
var/list/seen = list("a" = 1)
/world
	maxx = 3
	maxy = 2
	turf = /turf/floor
	executor = "/usr/bin/tolvane -trusted"
/turf/floor/var/list/marks = list()
/obj/box
	var/size = 2
	var/list/items = list(1, "two")
	proc/Describe(extra = 1)
		return "[name] [size + extra] [items[2]] [seen["a"]]"
/obj/box/small/size = 1
/world/New()
	var/obj/box/box = new /obj/box/small(locate(1, 1, 1))
	switch(box.size)
		if(1)
			world.log << box.Describe()
	spawn()
		del box
)";

class WorldLoader : public testing::Test {
protected:
    WorldLoader() {
        test::CompileWorld(server.folder, kWorld);
        sound = server.folder.Read("game/game.qxb");
    }

    /// Returns whether the world started.
    bool Load(std::string_view bytes) {
        server.CloseServer();
        server.log.clear();
        server.StartFile(server.folder.Write("game/game.qxb", bytes), {"-ultrasafe"});
        return !server.GetShutdownServer();
    }

    TestServer server;
    std::string sound;
};

TEST_F(WorldLoader, RefusesAFileCutAnywhere) {
    ASSERT_TRUE(Load(sound));
    // The subtype sets size to 1, so size + extra is 2; items[2] is "two" and seen["a"] is 1.
    EXPECT_EQ(server.log, "small 2 two 1\n");
    // Within 200 bytes of either end each length is tried; between them the step is 53, so in a
    // long file 199 leads to 200 and then 253.
    for (size_t length = 0; length < sound.size(); length += length < 200 || sound.size() - length < 200 ? 1 : 53) {
        ASSERT_FALSE(Load(sound.substr(0, length))) << length;
        ASSERT_THAT(server.log, HasSubstr("ORVAK Error: ")) << length;
    }
}

TEST_F(WorldLoader, SurvivesChangedBytes) {
    std::mt19937 random(1);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = sound;
        for (int change = 0; change < 4; ++change) damaged[random() % damaged.size()] = static_cast<char>(random());
        // Damaged bytes may load or be refused, and either passes; a world that starts also gets
        // one turn of the loop.
        if (Load(damaged)) platform::EventLoop::Main().RunOnce({});
    }
}

TEST_F(WorldLoader, RepairsLineEndsOnce) {
    std::string damaged;
    for (const char c : sound) damaged += c == '\n' ? "\r\n" : std::string(1, c);
    ASSERT_TRUE(Load(damaged)) << server.log;
    EXPECT_THAT(server.log, HasSubstr("end of line corruption: attempting conversion...\n"));
    // `Load` wrote the damaged bytes to this path, so equality means that the repair was written
    // back to the file.
    EXPECT_TRUE(server.folder.Read("game/game.qxb") == sound);

    EXPECT_FALSE(Load("world bin v515\rmin"));
    EXPECT_THAT(server.log, HasSubstr("corrupt headers in world file"));
}

TEST_F(WorldLoader, HoldsTheExecutorLineToTheExpectedOptions) {
    const std::string file = server.folder.Path("game/game.qxb");
    // The world's executor line names -trusted, so this option matches it and the next one does
    // not.
    server.InitServer({.worldFile = file, .executorOptions = "-trusted"});
    EXPECT_FALSE(server.GetShutdownServer());
    server.InitServer({.worldFile = file, .executorOptions = "-safe"});
    EXPECT_TRUE(server.GetShutdownServer());
    EXPECT_THAT(server.log, HasSubstr("Executor options do not match (safe).\n"));
}

}  // namespace
}  // namespace orvak::server
