/*
 * Checks what the facade settles by itself: the shutdown notice, key names, profile sums, the
 * hub's type and the cache folder. The first two tests need only a RecordingClient, which notes
 * the events and debug text that reach the front end; the others use the ClientTest fixture.
 */
#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "client/resources/resource_table.h"
#include "client_fixture.h"
#include "net/hub/hub_process_state.h"
#include "platform/files/file_system.h"
#include "recording_client.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"

// What the facade answers by itself.

namespace orvak::test {
namespace {

TEST(Facade, TellsTheFrontEndOfTheShutdownOnceAndPassesDebugTextOn) {
    RecordingClient front;
    front.SetShutdownClient(true);
    // Only the change from false to true is told: a repeated true adds no event, and going back to
    // false arms the next one.
    front.SetShutdownClient(true);
    EXPECT_EQ(std::ranges::count(front.events, "shutdown"), 1);
    front.SetShutdownClient(false);
    front.SetShutdownClient(true);
    EXPECT_EQ(std::ranges::count(front.events, "shutdown"), 2);

    front.DebugIO_Event("a line\n");
    EXPECT_EQ(front.debug, "a line\n");
    EXPECT_FALSE(front.IsDebuggingNetwork());
    EXPECT_EQ(front.GetServerVersion(), 0u);
    EXPECT_TRUE(front.KeyNamesEquivalent("Ada Lovelace", "adalovelace"));
}

TEST(Facade, AddsToTheProfileFromManyThreadsAndIgnoresUnknownCategories) {
    RecordingClient front;
    constexpr int kThreads = 4;
    constexpr int kAdds = 5000;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // Four threads adding 2 for 5000 times each must end at 20000 adds and a total of 40000; a
        // lost update would leave less.
        threads.emplace_back([&] {
            for (int add = 0; add < kAdds; ++add) front.AddToClientProfile(3, 2);
        });
    }
    std::array<uint64_t, ZalkClient::kProfileCategories> totals{};
    std::array<uint64_t, ZalkClient::kProfileCategories> counts{};
    // Reading while the others add takes the same lock, so it sees a total and a count of the same moment.
    front.RequestClientProfile(totals, counts);
    // An ASSERT here could leave the function with threads still unjoined, and destroying a
    // joinable std::thread ends the process.
    EXPECT_EQ(totals[3], 2 * counts[3]);
    for (std::thread& thread : threads) thread.join();
    front.AddToClientProfile(15, 1);
    front.RequestClientProfile(totals, counts);
    EXPECT_EQ(counts[3], uint64_t{kThreads * kAdds});
    EXPECT_EQ(totals[3], uint64_t{2 * kThreads * kAdds});
    front.ResetClientProfile();
    front.RequestClientProfile(totals, counts);
    EXPECT_EQ(counts[3], 0u);
}

TEST_F(ClientTest, TheFacadeSetsTheHubLinksTypeAndKnowsWhetherItHasAPagerLink) {
    front.SetHubType(3);
    EXPECT_EQ(HubProcess().hubType, 3);
    front.SetHubType(0);
    EXPECT_FALSE(front.HasProxy());
    front.ConnectToOrvakPager();
    EXPECT_TRUE(front.HasProxy());
}

TEST_F(ClientTest, ResettingTheCacheEmptiesItsFolderAndOpensAFreshCache) {
    const std::string cache = GetRscFile(client::ResourceTable::kCacheName);
    const std::string stray = GetRscFile("stray.txt");
    ASSERT_TRUE(WriteWholeFile(stray, "left over"));
    // Has to be asked before the reset, which deletes the file. The stray file is deleted too but
    // has no say in the result.
    const bool hadFile = IsFile(cache);
    EXPECT_EQ(front.ResetCache(), hadFile) << "true only when there was a cache file to delete";
    EXPECT_FALSE(IsFile(stray));
    EXPECT_TRUE(IsFolder(GetRscFile("")));
    EXPECT_TRUE(Core().resources.MainCache().IsOpen());
}

}  // namespace
}  // namespace orvak::test
