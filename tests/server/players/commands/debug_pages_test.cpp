#include "server/model/world/world.h"
#include "server/players/hosted_world.h"
#include "utils/settings/settings.h"

namespace orvak::test {
namespace {

using namespace testing;

constexpr std::string_view kWorld = R"(
/client/Command(line)
	if(line == "<b>me</b>") { mob.name = line; mob.Topic("x=1&_debug", list("_debug" = 1), mob); return }
	spawn(50) world.log << "late"
	src << "ran [line]"
)";

/// As the compiler leaves it for a project that defines DEBUG.
class DebugPagesTest : public HostedWorld {
protected:
    void StartDebugWorld() {
        host.Start(kWorld);
        server::world.header.flags.Set(WorldFlag::kDebug);
    }
};

TEST_F(DebugPagesTest, OnlyAnAdministratorOfADebugWorldSeesItsStatus) {
    StartDebugWorld();
    StandInPlayer ann;
    ann.LogIn("Ann");
    ann.Say(to_server::StatusRequest{});
    ann.Say(to_server::ProfileRequest{});
    EXPECT_EQ(ann.TakeText(), "You do not have debug access!\n\nYou do not have debug access!\n\n");
    EXPECT_TRUE(ann.Received<to_client::ProfileResults>().empty());

    ASSERT_TRUE(SetUserConfig("ann", "1", ConfigSetEnum::kAdmin));
    ann.Type("twice");
    ann.Type("twice");
    Tick(3);
    ann.TakeText();
    ann.Say(to_server::StatusRequest{});
    EXPECT_EQ(ann.TakeText(),
              "Connections: <a href=orvak://?%5b0x5000000%5d_debug>Ann</a> \nRun Time: 0.3s\nSleeping "
              "procs:\n/client/Command 2\n\n");
}

TEST_F(DebugPagesTest, TheProfilerStartsWhenAskedAndReportsEachProcThatRan) {
    StartDebugWorld();
    ASSERT_TRUE(SetUserConfig("ann", "1", ConfigSetEnum::kAdmin));
    StandInPlayer ann;
    ann.LogIn("Ann");

    ann.Say(to_server::ProfileRequest{});
    EXPECT_TRUE(ann.Last<to_client::ProfileResults>().isProfiling);
    ann.Type("once");
    ann.Say(to_server::ProfileRequest{});
    const auto results = ann.Last<to_client::ProfileResults>();
    EXPECT_TRUE(results.isProfiling);
    EXPECT_EQ(results.procCount, 1u);
    // The name, four times, and the calls.
    EXPECT_THAT(std::string(results.lines), MatchesRegex("/client/Command(,[0-9]+\\.[0-9]{3}){4},1\n"));

    ann.Say(to_server::ProfileRequest{.command = "off", .clear = true});
    EXPECT_FALSE(ann.Last<to_client::ProfileResults>().isProfiling);
    EXPECT_EQ(ann.Last<to_client::ProfileResults>().procCount, 0u);
}

TEST_F(DebugPagesTest, AWorldCompiledWithoutDebuggingSaysSo) {
    host.Start(kWorld);
    StandInPlayer bob;
    ASSERT_TRUE(SetUserConfig("bob", "1", ConfigSetEnum::kAdmin));
    bob.LogIn("Bob");
    bob.Say(to_server::StatusRequest{});
    EXPECT_EQ(bob.TakeText(), "You must compile in debug mode (#define DEBUG).\n\n");
}

TEST_F(DebugPagesTest, TheMapSendingReportIsAPageAndAVarOfPlayersChoiceStaysText) {
    StartDebugWorld();
    ASSERT_TRUE(SetUserConfig("ann", "1", ConfigSetEnum::kAdmin));
    StandInPlayer ann;
    ann.LogIn("Ann");
    ann.Say(to_server::ClientTopic{"debug=profile;type=sendmaps"});
    EXPECT_THAT(std::string(ann.Last<to_client::Browse>().document), HasSubstr("waiting for data"));
    Tick(2);
    ann.Say(to_server::ClientTopic{"debug=profile;type=SendMaps"});
    const to_client::Browse page = ann.Last<to_client::Browse>();
    EXPECT_THAT(std::string(page.document),
                AllOf(StartsWith("<html><body>\n<h1 align=center>SendMaps Profile Report for "),
                      HasSubstr("<tr><td>SendMaps</td><td>"), HasSubstr("<tr><td>SendMaps: Per client: Map data</td>"),
                      HasSubstr("<tr><td>SendMaps: Per client: Map data: Look for movable changes: Movables examined"
                                "</td><td>")));
    EXPECT_EQ(page.options, "title=Profile Report");

    ann.TakeText();
    ann.Type("<b>me</b>");
    EXPECT_THAT(ann.TakeText(), AllOf(HasSubstr("_debug>&lt;b&gt;me&lt;/b&gt;</a>\n"),
                                      HasSubstr("\nname &lt;b&gt;me&lt;/b&gt;\n"), Not(HasSubstr("<b>"))));
}

}  // namespace
}  // namespace orvak::test
