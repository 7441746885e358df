// The bans that worlds keep with their host: each world's own, and none of another's, whatever it says it is.

#include <gmock/gmock.h>

#include <filesystem>

#include "platform/processes/process.h"
#include "server/host/access_lists.h"
#include "support/stream_peer.h"
#include "support/test_server.h"
#include "utils/files/locations.h"
#include "utils/files/search_path.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using test::TerminalPeer;
using testing::HasSubstr;

// Its hub path and what it does come with its parameters. It logs the number of its bans, its key ban of "Griefer"
// and what `IsBanned` says of that key, or of the key and address that it is asked about.
constexpr char kWorld[] = R"qx(
/world/New()
	hub = params["hub"]
	if(params["write"])
		SetConfig("keyban", "Griefer", "reason=spammed+the+chat&admin=Keeper")
		SetConfig("ipban", "10.1.2.3", "reason=ban+evasion")
		SetConfig("ipban", "127.0.0.5", "message=held")
	if(params["frame"])
		SetConfig("keyban", "Griefer", null)
		SetConfig("ipban", "10.1.2.3", "reason=framed")
		SetConfig("ipban", "127.0.0.7", "message=own")
	var/list/bans = GetConfig("ban")
	world.log << "[bans ? bans.len : "none"] [GetConfig("keyban", "Griefer")]"
	var/list/verdict = IsBanned(params["ask"] || "Griefer", params["ip"])
	world.log << (verdict ? list2params(verdict) : "free")
	if(params["end"])
		del world

/mob/Login()
	src << "Welcome, [key]."

/client/Command(line)
)qx";

// The count covers one key ban and two address bans; the second line is what IsBanned found for
// Griefer, the same text that was written.
constexpr char kHonestBans[] = "3 reason=spammed+the+chat&admin=Keeper\nreason=spammed+the+chat&admin=Keeper\n";

/// "honest" and "claimant" hold two copies of one world file.
class WorldBans : public testing::Test {
protected:
    WorldBans() {
        const std::string compiled = test::CompileWorld(server.folder, kWorld);
        for (const char* folder : {"honest", "claimant"}) {
            std::filesystem::create_directories(server.folder.Path(folder));
            std::filesystem::copy_file(compiled, WorldFile(folder));
        }
    }

    std::string WorldFile(std::string_view folder) const { return server.folder.Path(StrCat(folder, "/game.qxb")); }

    void Start(std::string_view folder, const char* safety, std::string_view params) {
        // The log is emptied first because the tests compare it whole. Port 0 leaves the choice of
        // port to the system, so it is read back after the start.
        server.log.clear();
        server.StartFile(WorldFile(folder), {"-ip 127.0.0.1", safety, StrCat("-params ", params)}, "0");
        port = server.GetServerPort();
    }

    /// Nothing is left of the old server but its files.
    void Stop() {
        // The server closes before the settings and lists are dropped, and the lists are watched
        // again last, so that the next start goes by what is on disk.
        server.CloseServer();
        FreeConfig();
        ForgetAccessLists();
        WatchAccessLists();
    }

    /// What the world logged until it ended.
    std::string Run(std::string_view folder, const char* safety, std::string_view params) {
        Start(folder, safety, StrCat(params, "&end=1"));
        EXPECT_TRUE(server.RunToEnd()) << folder;
        Stop();
        return server.log;
    }

    // "Welcome" comes from the world's Login, so a peer that is turned away at the given address
    // does not get to see it.
    bool AdmitsTerminal(const char* address) const { return TerminalPeer(port, address).Await("Welcome"); }

    test::TestServer server;
    uint32_t port = 0;
};

TEST_F(WorldBans, AWorldThatClaimsAnothersHubPathReadsAndWritesNoneOfItsBans) {
    ASSERT_EQ(Run("honest", "-trusted", "hub=Keeper.Other&write=1"), kHonestBans);
    // The stored form that the host's own tools read is as it was.
    EXPECT_EQ(FindConfig("Griefer:keeper.other", ConfigSetEnum::kBan), "reason=spammed+the+chat&admin=Keeper");

    server.grantsPermission = true;
    const std::string question =
        StrCat("in configuration list 'ipban' of the world file '", WorldFile("claimant"), "'?");
    // These spellings differ in case, slashes, doubled dots, an escaped dot and plus signs, which
    // parameters read as spaces. Evened out, they are one hub path.
    for (const char* spelling : {"Keeper.Other", "keeper.other", "KEEPER/OTHER", "+Keeper+.+Other+", "Keeper..Other",
                                 "Keeper./Other", "Keeper%2eOther"}) {
        for (const char* safety : {"-safe", "-ultrasafe"}) {
            server.questions.clear();
            EXPECT_EQ(Run("claimant", safety, StrCat("hub=", spelling, "&frame=1")), "2 \nfree\n")
                << spelling << " " << safety;
            ASSERT_EQ(server.questions.size(), 3u);
            EXPECT_THAT(server.questions.back(), HasSubstr(question));
        }
    }

    EXPECT_EQ(Run("honest", "-trusted", "hub=Keeper.Other"), kHonestBans);
    EXPECT_EQ(FindConfig("$10.1.2.3:keeper.other", ConfigSetEnum::kBan), "reason=ban+evasion");
    Start("honest", "-trusted", "hub=Keeper.Other");
    EXPECT_FALSE(AdmitsTerminal("127.0.0.5"));
    EXPECT_TRUE(AdmitsTerminal("127.0.0.7"));
    Stop();
    // The claimant's ban was kept all the same, but it holds only at its own door.
    Start("claimant", "-ultrasafe", "hub=KEEPER/OTHER");
    EXPECT_FALSE(AdmitsTerminal("127.0.0.7"));
}

TEST_F(WorldBans, WhatATrustedRunOfAFileBannedHoldsInARunThatIsNotTrustedAndThatSeesNoneOfIt) {
    ASSERT_EQ(Run("honest", "-trusted", "hub=Keeper.Other&write=1"), kHonestBans);
    EXPECT_EQ(Run("honest", "-safe", "hub=Keeper.Other"), "0 \nfree\n");
    Start("honest", "-safe", "hub=Keeper.Other");
    EXPECT_FALSE(AdmitsTerminal("127.0.0.5"));
    EXPECT_TRUE(AdmitsTerminal("127.0.0.6"));
    EXPECT_TRUE(server.GetBanInfo("$127.0.0.5:keeper.other"));
}

TEST_F(WorldBans, AWorldThatAsksAboutAnybodyAtABannedAddressLeavesTheHostsStickyBansAsTheyAre) {
    constexpr char kSticky[] = "type=sticky&IP=10.1.1.1&message=out";
    ASSERT_TRUE(SetUserConfig("Cheat", kSticky, ConfigSetEnum::kBan));
    // Stop drops the settings held in memory, so the ban must be on disk to outlast the first
    // round.
    ASSERT_TRUE(WriteConfig());
    for (const char* safety : {"-trusted", "-safe"}) {
        // An ordinary check at this address could add the key HostsFriend to the sticky ban. The
        // world gets the ban's text as its verdict, but the stored entry must stay as it was. The
        // count is 0 because the ban is the host's, not the world's.
        EXPECT_EQ(Run("honest", safety, "hub=Keeper.Other&ask=HostsFriend&ip=10.1.1.1"), StrCat("0 \n", kSticky, "\n"))
            << safety;
        EXPECT_EQ(FindConfig("Cheat", ConfigSetEnum::kBan), kSticky) << safety;
    }
}

TEST_F(WorldBans, AWorldThatRunsInTheHostsHomeFolderReadsBackItsBansAndIsToldWhichSettingsAreSetAside) {
    platform::SetVariable("HOME", server.folder.Path("honest"));
    ForgetSearchPath();
    // Write takes a path within the folder, so the folder's own path and one separator are cut off
    // the front.
    server.folder.Write(GetUserConfigFile("orvak.txt").substr(server.folder.Path().size() + 1),
                        "hub-host hub.example.org\nguest-prefix Visitor\n");
    server.folder.Write(GetUserConfigFile("tolvane.txt").substr(server.folder.Path().size() + 1), "trusted-world /\n");

    const std::string log = Run("honest", "-trusted", "hub=Keeper.Other&write=1");
    // The notices about settings come before the world's own output, so only the end is compared.
    EXPECT_TRUE(log.ends_with(kHonestBans)) << log;
    for (const char* file : {"orvak.txt", "tolvane.txt"}) {
        EXPECT_THAT(log, HasSubstr(StrCat("Settings set aside: ", GetUserConfigFile(file), " lies in a folder")));
    }
    EXPECT_THAT(log, HasSubstr("while the world runs: hub-host, guest-prefix\n"));
    EXPECT_THAT(log, HasSubstr("while the world runs: trusted-world\n"));
    EXPECT_THAT(log, testing::Not(HasSubstr("ban.txt")));

    Start("honest", "-trusted", "hub=Keeper.Other");
    EXPECT_FALSE(AdmitsTerminal("127.0.0.5"));
    EXPECT_TRUE(AdmitsTerminal("127.0.0.6"));
}

}  // namespace
}  // namespace orvak::server
