/*
 * Checks the client's stat lines and verb list by reading back the record that the front end is
 * given. Stat lines arrive by two routes: encoded messages handed to the dispatcher, and direct
 * calls on the core's stats. The verb list is built on the client, so its tests switch the panel
 * on, change the world state and ask for a refresh before they look. A serial ties stat lines to
 * the panel they were meant for, so each later message must carry the number that its test expects
 * to be current or stale.
 */
#include <gmock/gmock.h>

#include "client/stat_panels.h"
#include "net/protocol/map_messages.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "verb_world.h"

// The stat panels that the world sends and the verb panel that the client builds, as the front end reads them.

namespace orvak::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using to_client::StatPanels;

class Panels : public VerbWorld {
protected:
    KWStatRecord& Stats() { return *front.GetStats(); }

    // Encodes and dispatches within the call, with no connection in between, so a test can check
    // the record on the next line without waiting.
    void Deliver(const StatPanels& panels) { Core().dispatcher.Dispatch(NetMsg(EncodeMessage(panels))); }

    static to_client::ShownValue<> Text(std::string_view text) { return {.tag = ValueTag::kString, .text = text}; }
    // The datum carries the float's bit pattern, not its rounded value: 1.5 travels as 0x3FC00000,
    // where a plain conversion to an integer would send 1.
    static to_client::ShownValue<> Number(float number) {
        uint32_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        return {.tag = ValueTag::kNumber, .datum = bits};
    }
    std::vector<std::string> Values() {
        std::vector<std::string> shown;
        // A line without a value shows as "-", which keeps it apart from one whose value is empty.
        for (const KWStatLine& line : Stats().lines) shown.push_back(line.name + "=" + line.value.value_or("-"));
        return shown;
    }
    std::vector<std::string> VerbPanel() {
        std::vector<std::string> names;
        for (const auto& name : Stats().verbNames) names.push_back(*name);
        return names;
    }
};

TEST_F(Panels, TheWorldsLinesFillThePanelAndObjectsShowTheirNames) {
    Deliver({.fields = StatPanels::kPanels | StatPanels::kShownPanel,
             .panels = {"Stats", "Items"},
             .changed = {{"Health", Number(10), 0},
                         {"Mood", Text("\xFF\x01glad"), 1},
                         {"Hand", {.tag = ValueTag::kObj, .datum = kSword, .appearance = kSwordLook}, 2}}});
    EXPECT_THAT(Stats().panelNames, ElementsAre("Stats", "Items"));
    EXPECT_EQ(Stats().currentPanel, 0);
    EXPECT_THAT(Values(), ElementsAre("Health=10", "Mood=glad", "Hand=sword"));
    EXPECT_EQ(Stats().lines[2].object, MakeObjCid(kSword));
    EXPECT_EQ(Stats().panelSerial, 1);
    EXPECT_GT(front.panelRefreshes, 0);

    Deliver({.serial = 1, .changed = {{"Health", Number(1.5f), 0}}, .removed = {1}});
    EXPECT_THAT(Values(), ElementsAre("Health=1.5", "Hand=sword"));
}

TEST_F(Panels, AnAnswerForAPanelThatThePlayerLeftIsDropped) {
    Deliver({.fields = StatPanels::kPanels, .panels = {"Stats", "Items"}, .changed = {{"Health", Number(10), 0}}});
    // Choosing a panel empties the lines at once and tells the world the new index, serial and
    // name. The serial goes from 1 to 2, which is what makes the later answer with serial 1 stale.
    front.SetCurStatPanel(1);
    ASSERT_TRUE(world.AwaitMessage(MessageType::kStatPanel));
    const auto chosen = FirstReceived<to_server::StatPanel>(MessageType::kStatPanel);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::tuple(chosen->index, chosen->serial, chosen->name), std::tuple(1, 2, "Items"));
    EXPECT_TRUE(Stats().lines.empty());

    Deliver({.serial = 1, .changed = {{"Health", Number(9), 0}}});
    EXPECT_TRUE(Stats().lines.empty());
    Deliver({.serial = 2, .changed = {{"Coins", Number(3), 0}}});
    EXPECT_THAT(Values(), ElementsAre("Coins=3"));
}

TEST_F(Panels, ALineBeyondTheEndIsAppendedWithANoticeThatStopsAfterTen) {
    // Index 50 stays past the end throughout, as the list only grows from 0 to 12 lines. Each call
    // still appends its line, whether or not a notice is written.
    for (int at = 0; at < 12; ++at) Core().stats.AddStat("x", "y", {CidKind::kLiteralText, 0}, 50);
    EXPECT_EQ(Stats().lines.size(), 12u);
    size_t notices = 0;
    for (const std::string& line : front.console) notices += line.starts_with("AddStat(50) out of bounds");
    // This sets an upper limit alone; the next check makes sure that at least one notice was
    // written.
    EXPECT_LE(notices, 10u);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("AddStat(50) out of bounds (1)\n"));
    // The line just past the end is the next one, with no notice.
    Core().stats.AddStat("z", "w", {CidKind::kLiteralText, 0}, 12);
    EXPECT_THAT(front.ConsoleText(), testing::Not(HasSubstr("AddStat(12)")));
}

TEST_F(Panels, AnObjectLineShowsTheSuffixOfTheLookThatNamesIt) {
    Core().world.Appearances().Get(kSwordLook)->suffix = " (sharp)";
    Core().stats.AddStat("Hand", std::nullopt, MakeObjCid(kSword), 0);
    EXPECT_EQ(Stats().lines[0].suffix, " (sharp)");

    // The sword has a new look that has not come yet: it is still named and shown by the one before.
    constexpr uint32_t kComingLook = 40;
    ASSERT_TRUE(Core().world.Appearances().Create(kComingLook, 0)->IsPlaceholder());
    client::ClientMovable& sword = *Core().world.GetObj(kSword);
    // One step moves the sword to the coming look and keeps its former look as the fallback, from
    // which name and suffix must now be read.
    sword.fallbackAppearance = std::exchange(sword.appearance, kComingLook);
    Core().stats.RefreshStatCids();
    EXPECT_EQ(Stats().lines[0].value, "sword");
    EXPECT_EQ(Stats().lines[0].suffix, " (sharp)");
}

TEST_F(Panels, TheVerbPanelListsGetOnlyWhileTheSwordIsInReach) {
    Core().stats.ServerSet_show_verb_panel(true);
    Core().stats.RefreshVerbPanel();
    EXPECT_THAT(VerbPanel(), testing::Contains("get"));
    EXPECT_THAT(VerbPanel(), testing::Contains("say"));

    MoveSword(7, 7);
    Core().stats.RefreshVerbPanel();
    EXPECT_THAT(VerbPanel(), testing::Not(testing::Contains("get")));
    // "say" must remain, or an emptied list would pass the check above.
    EXPECT_THAT(VerbPanel(), testing::Contains("say"));
}

TEST_F(Panels, ThePanelAndTheFacadeListThePlayersVerbsInTheOrderOfTheirNames) {
    // The world's verbs came as say, who, get, give, pick; drop needs the sword in the player's contents.
    Core().stats.ServerSet_show_verb_panel(true);
    Core().stats.RefreshVerbPanel();
    EXPECT_THAT(VerbPanel(), ElementsAre("get", "give", "pick", "say", "who"));
    // Eight slots are offered for five names. The call returns how many it filled, and the resize
    // cuts off the blank rest that would otherwise fail the comparison.
    std::vector<std::string> names(8);
    names.resize(front.GetPlayerVerbList(names, {}));
    EXPECT_THAT(names, ElementsAre("get", "give", "pick", "say", "who"));
}

TEST_F(Panels, AVerbWithoutACategoryIsLeftOutOfThePanelButCanBeTyped) {
    Core().world.GetVerb(kWho)->category.reset();
    Core().stats.ServerSet_show_verb_panel(true);
    Core().stats.RefreshVerbPanel();
    EXPECT_THAT(VerbPanel(), testing::Not(testing::Contains("who")));
    ASSERT_FALSE(Stats().verbCategories.empty());
    EXPECT_EQ(*Stats().verbCategories.front(), "Commands");
    front.ParseUserCommand("who");
    // One message sent shows that the typed verb was still found, though the panel leaves it out.
    EXPECT_EQ(Sent().size(), 1u);
}

}  // namespace
}  // namespace orvak::test
