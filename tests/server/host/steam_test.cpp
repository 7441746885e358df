/*
 * Checks the server's Steam data, from loading the library to a world's proc that reads
 * achievements, with a test library in place of the real one. Requests stay pending until the
 * ticks have brought in statistics and icons, so the tests count ticks as well as comparing
 * answers. Library and server data are shared by the process, so both fixtures forget the library
 * before and after each test.
 */
#include <gmock/gmock.h>

#include <optional>

#include "api/zalk_server.h"
#include "server/builtins/icons/icon_store.h"
#include "server/host/steam_data.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/players/commands/client_values.h"
#include "server/players/hosted_world.h"
#include "support/steam/steam_stand_in.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

const test::SteamStandIn& standIn = test::kSteamStandIn;

// Gives null when the value is not a list, so lookups can be nested without checking the outer one
// first.
Value Association(Value list, std::string_view key) {
    const ListRecord* record = GetList(list);
    return record ? GetListAssociation(*record, MakeStringValue(FindStringId(key))) : kNullValue;
}

class Steam : public testing::Test, protected test::TestWorld {
protected:
    Steam() {
        InstallIconStore();
        ServerSteam().Reset();
        SteamLibrary().Forget();
    }
    ~Steam() override {
        // Has to come first: the reset stores statistics through the library, which must still be
        // loaded then.
        ServerSteam().Reset();
        standIn.Reset(false);
        SteamLibrary().Forget();
    }

    /// The answer to a world's read, after as many ticks as it takes.
    OwnedValue Read(std::string_view command, int* ticks) {
        const SteamRequest request{.requestId = 1, .service = "steam", .command = std::string(command)};
        OwnedValue answer;
        // The request handler returns true for as long as the answer is pending. The limit of 10
        // keeps a request that never completes from hanging the test.
        for (*ticks = 0; HandleSteamRequest(request, &answer) && *ticks < 10; ++*ticks) ServerSteam().Tick();
        return answer;
    }
};

TEST_F(Steam, WithoutTheLibraryEveryReadIsNull) {
    ASSERT_NE(standIn.handle, nullptr) << dlerror();
    standIn.Reset(false);
    int ticks = 0;
    EXPECT_EQ(Read("achievements", &ticks).Get(), kNullValue);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(ServerSteam().GetAuthTicket(false));
    // The library is there, but will not start.
    EXPECT_TRUE(SteamAvailableCheck());
    // Available but not enabled: the library was found and its start failed.
    EXPECT_EQ(std::tuple(steam_available, steam_enabled), std::tuple(1, 0));
}

TEST_F(Steam, AchievementsWaitForTheStatisticsAndEveryIcon) {
    standIn.Reset(true);
    standIn.AddAchievement("FIRST", "First steps", "0", 5);
    standIn.AddAchievement("SECRET", "A secret", "1", 6, /*isFetchedLater=*/true);
    standIn.AddAchievement("ALMOST", "Almost hidden", "true", 0, /*isFetchedLater=*/true);  // and has none

    int ticks = 0;
    const OwnedValue all = Read("achievements", &ticks);
    // Had the icons been fetched one after the other, two late ones would have taken more ticks
    // than this.
    EXPECT_EQ(ticks, 2);  // One for the statistics, one for the late icon.
    EXPECT_EQ(std::tuple(steam_available, steam_enabled), std::tuple(1, 1));
    ASSERT_NE(GetList(all.Get()), nullptr);
    EXPECT_EQ(GetList(all.Get())->length, 3u);

    const Value first = Association(all.Get(), "FIRST");
    EXPECT_EQ(StringText(Association(first, "name").datum), "First steps");
    EXPECT_EQ(StringText(Association(first, "desc").datum), "about it");
    EXPECT_TRUE(Association(first, "icon").Is(ValueTag::kResource));
    EXPECT_TRUE(Association(first, "hidden").IsNull());
    // Only the text "1" makes an achievement hidden; "0" and "true" both leave the entry null.
    EXPECT_EQ(Association(Association(all.Get(), "SECRET"), "hidden"), MakeNumberValue(1));
    EXPECT_TRUE(Association(Association(all.Get(), "SECRET"), "icon").Is(ValueTag::kResource));
    EXPECT_TRUE(Association(Association(all.Get(), "ALMOST"), "hidden").IsNull());
    EXPECT_TRUE(Association(Association(all.Get(), "ALMOST"), "icon").IsNull());

    const OwnedValue one = Read("achievement-data:SECRET", &ticks);
    // The data from the first read is kept, so no further tick is needed.
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(StringText(Association(one.Get(), "name").datum), "A secret");
    EXPECT_EQ(Read("achievement-data:NONE", &ticks).Get(), kNullValue);

    // The statistics that were read are stored when the world goes.
    ServerSteam().Reset();
    EXPECT_EQ(standIn.Count("store"), 1);
}

TEST_F(Steam, AFailedStatisticsRequestAnswersNull) {
    standIn.Reset(true, /*statsResult=*/2);
    standIn.AddAchievement("FIRST", "First steps", "0", 5);
    int ticks = 0;
    EXPECT_EQ(Read("achievements", &ticks).Get(), kNullValue);
    // The failure is known after the one tick that delivers it, and no icons are waited for.
    EXPECT_EQ(ticks, 1);
}

TEST_F(Steam, PendingRequestsGetASecondPassOnlyWhenAsked) {
    int deliveries = 0;
    bool asksAgain = false;
    // The handler needs the object whose constructor it is passed to, so it goes through a pointer
    // that is set afterwards.
    SteamData* data = nullptr;
    SteamData steam(SteamRole::kClient, [&](const SteamRequest&) {
        ++deliveries;
        if (asksAgain) data->ProcessRequests();
        return true;
    });
    data = &steam;
    steam.UpdateRequest({.requestId = 4});
    // The same requestId replaces the pending request instead of adding another.
    steam.UpdateRequest({.requestId = 4, .command = "replaced"});
    EXPECT_EQ(steam.PendingCount(), 1u);

    steam.ProcessRequests();
    EXPECT_EQ(deliveries, 1);
    asksAgain = true;
    steam.ProcessRequests();
    // Asking again from within the handler leads to further passes, but one call stops after ten:
    // 1 + 10 = 11. The request stays pending because the handler returns true.
    EXPECT_EQ(deliveries, 11);
    EXPECT_EQ(steam.PendingCount(), 1u);

    asksAgain = false;
    steam.RemoveRequest(4, /*silent=*/false);
    // A removal that is not silent delivers the request one last time.
    EXPECT_EQ(deliveries, 12);
    EXPECT_EQ(steam.PendingCount(), 0u);
}

TEST_F(Steam, AClientTicketGrowsToTheLengthThatItNeeds) {
    standIn.Reset(true, platform::kSteamResultOk, /*ticketLength=*/1500);
    SteamData client(SteamRole::kClient, [](const SteamRequest&) { return false; });
    ASSERT_TRUE(SteamLibrary().Start());
    ASSERT_TRUE(client.GetAuthTicket(false));
    EXPECT_EQ(client.Ticket().size(), 1500u);
    // The bytes are there at once, but the ticket counts as ready only when a tick has brought the
    // confirmation.
    EXPECT_FALSE(client.IsTicketReady());
    client.Tick();
    EXPECT_TRUE(client.IsTicketReady());

    standIn.Reset(true, /*statsResult=*/5);
    ASSERT_TRUE(client.GetAuthTicket(/*renew=*/true));
    client.Tick();
    // The confirmation fails this time, so the renewed ticket is dropped and not kept as one that
    // is not ready.
    EXPECT_TRUE(client.Ticket().empty());
    EXPECT_EQ(standIn.Count("cancel"), 1);
}

constexpr char kAchievementsWorld[] = R"(
/mob/verb/achievements()
	var/list/all = client.GetAPI("steam", "achievements")
	usr << "[all.len] [all[1]] [all[all[1]]["name"]]"
)";

class SteamInAWorld : public test::HostedWorld {
protected:
    void SetUp() override {
        SteamLibrary().Forget();
        standIn.Reset(true);
        standIn.AddAchievement("FIRST", "First steps", "0", 5, /*isFetchedLater=*/true);
        host.Start(kAchievementsWorld);
        // The player can be made only once the world runs, hence the optional.
        ann.emplace().LogIn("Ann");
    }
    void TearDown() override {
        HostedWorld::TearDown();
        standIn.Reset(false);
        SteamLibrary().Forget();
    }

    std::optional<test::StandInPlayer> ann;
};

TEST_F(SteamInAWorld, AReadWaitsUntilTheServerHasTheAnswer) {
    // The path can be looked up only after the world has been loaded.
    const ProcId verb = TypePathToValue(FindStringId("/mob/verb/achievements")).datum;
    ann->Say(to_server::Command{.verb = verb, .source = EncodeObjectCode(ann->Client().mob.Get())});
    EXPECT_EQ(ann->TakeText(), "");
    Tick();  // The statistics arrive, and the icon is asked for.
    EXPECT_EQ(ann->TakeText(), "");
    Tick();  // The icon arrives, and the answer is queued for the proc.
    EXPECT_EQ(ann->TakeText(), "");
    // The proc wakes in this tick and writes the length of the list, its first key and that
    // entry's name.
    Tick();
    EXPECT_EQ(ann->TakeText(), "1 FIRST First steps\n");
}

}  // namespace
}  // namespace orvak::server
