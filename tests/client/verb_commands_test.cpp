/*
 * Types lines into a client's front end that is joined to a world run by the test, then checks
 * both ends: the messages that reach the world, and the console text, completions and prompts that
 * the player gets. ParseUserCommand() runs a line and ExpandCommand() completes its last word.
 * Where a verb's argument comes from a list that the world keeps, the client first sends a lookup
 * or completion request, and the test has to answer it before the command or completion can
 * follow. Sent() returns the commands received since the start of the test, so a count that stays
 * the same shows that a line was refused. New verbs and looks take ids from 20 up where they must
 * not replace those of the fixture.
 */
#include <gmock/gmock.h>

#include "client/commands/verb_sources.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "utils/strings/format.h"
#include "verb_world.h"
#include "world_format/code/proc_record.h"
#include "world_format/values/input_type.h"

// Typed lines that name the world's verbs: which verb they name, where it comes from, and the values of its
// arguments, as the world's command message carries them.

namespace orvak::test {
namespace {

using testing::HasSubstr;

using VerbCommands = VerbWorld;

TEST_F(VerbCommands, APlayerVerbIsSentFromThePlayersMobWithTheRestOfTheLineAsItsText) {
    // The space after the verb only separates it, so the rest of the line, with its inner space,
    // arrives as one argument, "hi there".
    front.ParseUserCommand("say hi there");
    front.ParseUserCommand("who");
    // Sent() lets time pass before it reads, so the lines have arrived by then. The texts in its
    // result point into messages that the next call of Sent() replaces, so they have to be read
    // before that.
    const std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].verb, kSay);
    EXPECT_EQ(sent[0].source.kind, ObjectCodeKind::kMob);
    ASSERT_EQ(sent[0].arguments.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0].kind, ArgumentKind::kText);
    EXPECT_EQ(sent[0].arguments[0].text, "hi there");
    EXPECT_EQ(sent[1].verb, kWho);
    EXPECT_TRUE(sent[1].arguments.empty());
}

TEST_F(VerbCommands, ACommandTextKeepsTheSpacesTypedBeforeItButOne) {
    constexpr uint32_t kRepeat = 20;
    Verb(kRepeat, "repeat", {{ToUnderlying(InputType::kCommandText)}});
    // Look() replaces the verbs of a look instead of adding to them, so the fixture's verbs are
    // named again beside the new one.
    Look(kPlayerLook, "Ada", {kSay, kWho, kGive, kPick, kRepeat});
    // One space parts the verb from its text. "repeat   say hi" has three, so two stay at the
    // front of the text, while the double space inside "say  hi" is untouched.
    for (const auto& [line, expected] :
         {std::pair{"repeat say  hi", "say  hi"}, std::pair{"repeat   say hi", "  say hi"}}) {
        front.ParseUserCommand(line);
        const std::vector<to_server::Command> sent = Sent();
        // The second round still has the first round's command in the list. If its own line were
        // not sent, back() would give the earlier text, which differs from the expected one, and
        // the check would fail.
        ASSERT_FALSE(sent.empty()) << line;
        ASSERT_EQ(sent.back().arguments.size(), 1u) << line;
        EXPECT_EQ(sent.back().arguments[0].text, expected) << line;
    }
}

TEST_F(VerbCommands, HostNeedsAWorldThatTheClientRuns) {
    // Being in play, as the fixture leaves the client, does not satisfy this command.
    front.ParseUserCommand(".host");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must run a world first.\n"));
}

TEST_F(VerbCommands, AQuotedTextIsTakenWithoutItsQuotes) {
    front.ParseUserCommand("say \"hi\"");
    const std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0].text, "hi");
}

TEST_F(VerbCommands, AVerbInViewOfOneIsTakenFromASwordOneTileAwayAndRefusedFromTwo) {
    // The sword starts at (5, 5) and the player at (4, 4), a diagonal step that counts as one tile
    // and so lies within the verb's range of 1.
    front.ParseUserCommand("get sword");
    std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].verb, kGet);
    EXPECT_EQ(sent[0].source.kind, ObjectCodeKind::kObj);

    // From (4, 4) to (6, 4) is two tiles, one more than "get" reaches. The sword is still on the
    // map in plain sight, so range alone decides.
    MoveSword(6, 4);
    front.ParseUserCommand("get sword");
    // The count includes the first "get sword", so 1 means that the second line sent nothing.
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: sword"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: get is not accessible"));
}

TEST_F(VerbCommands, OfTwoVerbsOfOneNameWhoseSourcesAreAsNearTheOneOnTopOfItsTileRuns) {
    // A cat and a box share the tile beside the player; each has its own verb "pet", found without being named.
    constexpr uint32_t kFirst = 20, kSecond = 21, kCatLook = 22, kBoxLook = 23, kCat = 2, kBox = 24;
    // Both verbs get the same source kind and range, so neither distance nor reach can settle
    // which one runs.
    for (uint32_t verb : {kFirst, kSecond}) {
        Verb(verb, "pet", {}, SourceKind::kView, 1);
        // Verb() leaves verbFlags alone, so the flag is set afterwards. With the source assigned,
        // the bare line "pet" is enough and no word has to pick the cat or the box.
        Core().world.GetVerb(verb)->verbFlags = ToUnderlying(ProcFlag::kSrcAssigned);
    }
    // The mobs of a tile stand above its objs, whichever verb comes first.
    for (const auto& [catVerb, boxVerb] : {std::pair{kFirst, kSecond}, std::pair{kSecond, kFirst}}) {
        // The second round overwrites the same two looks with the verbs swapped. The cat must win
        // with verb 20 and then with verb 21, so a choice made by verb id would fail one of the
        // rounds.
        Look(kCatLook, "cat", {catVerb});
        Look(kBoxLook, "box", {boxVerb});
        Place(client::MovableKind::kMob, kCat, kCatLook, 5, 4);
        Place(client::MovableKind::kObj, kBox, kBoxLook, 5, 4);
        ShowMap();
        front.ParseUserCommand("pet");
        const std::vector<to_server::Command> sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().verb, catVerb);
        EXPECT_EQ(sent.back().source, (ObjectCode{ObjectCodeKind::kMob, kCat}));
    }
}

TEST_F(VerbCommands, AnObjWhoseLookHasNotComeIsNamedByTheLookItShowedBeforeAndLeftOutWithoutOne) {
    constexpr uint32_t kEat = 20, kAppleLook = 21, kPearLook = 22, kUnknownLook = 23, kApple = 24, kOther = 25;
    // The argument draws on the player's contents, so the two objs need no place on the map, just
    // an entry in playerObjs below.
    Verb(kEat, "eat", {{ToUnderlying(InputType::kObj), 0, static_cast<uint8_t>(SourceKind::kUsrContents)}});
    Look(kPlayerLook, "Ada", {kEat});
    Look(kAppleLook, "apple", {});
    Look(kPearLook, "pear", {});
    Core().world.Appearances().Create(kUnknownLook, 0);  // named by the world later
    Core().world.SetMovableAppearance(client::MovableKind::kObj, kApple, 0, kAppleLook);
    client::ClientMovable* other =
        Core().world.SetMovableAppearance(client::MovableKind::kObj, kOther, 0, kUnknownLook);
    Core().world.lists.playerObjs = {kApple, kOther};
    struct Case {
        uint32_t before;
        const char* typed;
        const char* completion;
    };
    // Without an earlier look the second obj has no name to offer, so the empty word after "eat "
    // has the apple as its one match. With the pear's look as fallback, "p" finds "pear ".
    for (const Case& one : {Case{client::kNoClientId, "eat ", "apple "}, Case{kPearLook, "eat p", "pear "}}) {
        other->fallbackAppearance = one.before;
        // The front end keeps what the last completion gave it. Without clearing, a round that
        // completes nothing could pass or fail on the result of the round before.
        front.completion.clear();
        front.possibleNames.clear();
        front.ExpandCommand(one.typed);
        EXPECT_EQ(front.completion, one.completion) << one.typed;
    }
}

TEST_F(VerbCommands, WithoutAMobThePlayerReachesFromTheTileHeSeesFrom) {
    // The world has named no mob for the player; he sees from (4, 4), and the sword lies one tile away.
    Core().world.playerMob = 99;
    // No mob with id 99 exists, so the distance is measured from the centre of the view. The sword
    // at (5, 5) is one tile from (4, 4), within the range of "get".
    EXPECT_THAT(client::FindVerbSources(Core().world, "", true, kGet, 0), testing::ElementsAre(MakeObjCid(kSword)));
}

/// A box three tiles east of the player, whose verb reaches five tiles; a wall may stand between them.
class ReachAndSight : public VerbWorld {
protected:
    static constexpr uint32_t kOpen = 20, kBox = 21, kBoxLook = 22, kWallLook = 23;
    // The bit in an appearance's flags that makes its turf block sight.
    static constexpr uint64_t kOpaque = 1;

    // The base constructor has already put the player at (4, 4) and drawn the map. The box at (7,
    // 4) is three tiles off, inside both the verb's range of 5 and the view, which spans x from 0
    // to 8.
    ReachAndSight() {
        Verb(kOpen, "open", {}, SourceKind::kView, 5);
        Look(kBoxLook, "box", {kOpen});
        Place(client::MovableKind::kObj, kBox, kBoxLook, 7, 4);
        // The wall's look exists from the start, but no cell uses it until BuildWall(), so a test
        // can check the open view first.
        Look(kWallLook, "wall", {});
        Core().world.Appearances().Get(kWallLook)->flags = kOpaque;
    }
    // Fills the whole column x = 6, between the player at x = 4 and the box at x = 7, so that no
    // line of sight passes around an end. The map is drawn again because drawing is what works out
    // which tiles the player sees.
    void BuildWall() {
        for (uint16_t y = 0; y < 10; ++y) Core().world.GetMapCell(6, y, 0)->turf = kWallLook;
        ShowMap();
    }
    // Clears the old completion first, so an empty result means that nothing was offered. It does
    // not wait for the world, so it shows just what the client can complete by itself.
    std::string Completed(const char* typed) {
        front.completion.clear();
        front.ExpandCommand(typed);
        return front.completion;
    }
};

TEST_F(ReachAndSight, AnObjBehindAnOpaqueWallIsNoSourceThoughInRange) {
    EXPECT_EQ(Completed("open b"), "box ");
    front.ParseUserCommand("open box");
    EXPECT_EQ(Sent().size(), 1u);

    BuildWall();
    EXPECT_EQ(Completed("open b"), "");
    // The search for sources, the completion and the typed command must agree; otherwise the
    // player would be offered a word that is then refused.
    EXPECT_TRUE(client::FindVerbSources(Core().world, "", true, kOpen, 0).empty());
    front.ParseUserCommand("open box");
    EXPECT_EQ(Sent().size(), 1u) << "nothing more was sent";
    EXPECT_THAT(front.ConsoleText(), HasSubstr("open is not accessible"));

    // Sight that names objs sees through the wall.
    Core().world.view.sightFlags |= client::kSeeObjs;
    // The wall still stands and the map is not drawn again, so the new sight flag takes effect by
    // itself.
    EXPECT_EQ(Completed("open b"), "box ");
}

TEST_F(ReachAndSight, OnlyAVerbWithAnInvisibilityOfItsOwnFindsAHiddenSource) {
    // The player sees invisibility 1, the box has 2.
    Core().world.Appearances().Get(kBoxLook)->invisibility = 2;
    // The box's 2 is above the player's 1, so plain sight does not find it.
    Core().world.view.seeInvisible = 1;
    struct Case {
        uint8_t level;
        const char* completion;
    };
    // 255 arrives for a verb that the world gave no invisibility; a verb above the player's sight is no command.
    for (const Case& one : {Case{255, ""}, Case{0, ""}, Case{1, "box "}, Case{2, ""}}) {
        // Level 1 does not exceed the player's sight of 1, so the verb is available and finds the
        // box in spite of its 2. Level 2 exceeds that sight and the verb is gone. Level 0 finds no
        // more than 255 does.
        Core().world.GetVerb(kOpen)->level = one.level;
        // The level is widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(Completed("open b"), one.completion) << int{one.level};
    }
}

TEST_F(VerbCommands, AVerbOfTheScreenComesFromWhatTheWorldPutOnThePlayersScreen) {
    constexpr uint32_t kPress = 20, kButtonLook = 21, kButton = 22;
    Verb(kPress, "press", {}, SourceKind::kUsrClientScreen);
    Look(kButtonLook, "button", {kPress});
    Core().world.SetMovableAppearance(client::MovableKind::kObj, kButton, 0, kButtonLook);
    // The button exists in the world at this point but is on no list of the screen, and existing
    // is not enough to be a source.
    front.ParseUserCommand("press button");
    EXPECT_TRUE(Sent().empty());
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: press is not accessible"));
    // The null entry stands for an empty place in the list. It must be passed over without ending
    // the search, since the button comes after it.
    Core().world.lists.screen = {Cid::Null(), MakeObjCid(kButton)};
    front.ParseUserCommand("press button");
    const std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].source, (ObjectCode{ObjectCodeKind::kObj, kButton}));
}

TEST_F(VerbCommands, AVerbOfTheInventoryNeedsTheThingInTheInventory) {
    // The sword lies one tile away, near enough for "get", but "drop" takes its source from the
    // player's contents, where it is not yet.
    front.ParseUserCommand("drop sword");
    EXPECT_TRUE(Sent().empty());
    Core().world.lists.playerObjs.push_back(kSword);
    front.ParseUserCommand("drop sword");
    ASSERT_EQ(Sent().size(), 1u);
}

TEST_F(VerbCommands, APlayerInsideAnObjReachesItAsItsLocation) {
    constexpr uint32_t kCart = 8, kCartLook = 5, kLeave = 21, kPush = 22;
    // The two verbs reach the cart by different source kinds, one by the player's location and one
    // by what is around the player. Inside the cart both must lead to it.
    Verb(kLeave, "leave", {}, SourceKind::kUsrLoc, kRangeOfUsr);
    Verb(kPush, "push", {}, SourceKind::kOview, 1);
    Look(kCartLook, "cart", {kLeave, kPush});
    client::ClientWorld& copy = Core().world;
    copy.SetMovableAppearance(client::MovableKind::kObj, kCart, 0, kCartLook);
    // The world shows a player inside an obj the mobs beside it there, the player among them.
    copy.TakeOffMap(*copy.GetMob(kPlayer));
    // The lists of what stands on each cell are rebuilt after the mob is taken off the map, as the
    // fixture does after every move.
    copy.RebuildCellLists(client::MovableKind::kMob);
    copy.lists.areaMobs = {kPlayer};
    // The area of the view now names the cart, which makes the cart the location of the player
    // listed in areaMobs. Both lines are needed to describe a player inside an obj.
    copy.view.area = MakeObjCid(kCart);
    EXPECT_EQ(front.GetCidLoc(MakeMobCid(kPlayer)), MakeObjCid(kCart));
    EXPECT_THAT(client::FindVerbSources(copy, "", true, kLeave, 0), testing::ElementsAre(MakeObjCid(kCart)));
    EXPECT_THAT(client::FindVerbSources(copy, "", true, kPush, 0), testing::ElementsAre(MakeObjCid(kCart)));
    front.ParseUserCommand("leave cart");
    front.ParseUserCommand("push cart");
    const std::vector<to_server::Command> sent = Sent();
    // A refused line explains itself on the console, so its text is printed when the count is
    // wrong.
    ASSERT_EQ(sent.size(), 2u) << front.ConsoleText();
    EXPECT_EQ(sent[0].source, (ObjectCode{ObjectCodeKind::kObj, kCart}));
    EXPECT_EQ(sent[1].source, (ObjectCode{ObjectCodeKind::kObj, kCart}));
}

TEST_F(VerbCommands, ObjectAndNumberArgumentsAreFoundAndAWrongOneIsReported) {
    // The first word is matched against objs within one tile and the second is read as a number,
    // so "3" arrives as 3.0 and not as text.
    front.ParseUserCommand("give sword 3");
    std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].arguments.size(), 2u);
    EXPECT_EQ(sent[0].arguments[0].kind, ArgumentKind::kObject);
    EXPECT_EQ(sent[0].arguments[1].kind, ArgumentKind::kNumber);
    EXPECT_EQ(sent[0].arguments[1].number, 3.0f);

    // The verb is found but its first word matches no obj, so the client names the bad word and
    // prints the usage, which it builds from the types of the arguments.
    front.ParseUserCommand("give shield 3");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: shield"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: give obj number"));
}

TEST_F(VerbCommands, AReferenceWordNamesItsObjectWithinTheArgumentsReach) {
    // The number joins the tag of an obj, 0x2000000, with the sword's id, 7. Naming an object this
    // way skips the match by name but not the check of its reach.
    front.ParseUserCommand("give [0x2000007] 3");
    std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0].object, (ObjectCode{ObjectCodeKind::kObj, kSword}));
    MoveSword(6, 4);
    front.ParseUserCommand("give [0x2000007] 3");
    EXPECT_EQ(Sent().size(), 1u) << "two tiles away is out of the argument's reach";
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: [0x2000007]"));
}

TEST_F(VerbCommands, AMissingArgumentPrintsTheUsageAndAnUnknownVerbSaysSo) {
    // A known verb without its arguments gets its usage, while an unknown name gets a message of
    // its own, so the player can tell the two apart.
    front.ParseUserCommand("give");
    front.ParseUserCommand("dance");
    EXPECT_TRUE(Sent().empty());
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: give obj number\n"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Unrecognized or inaccessible verb: dance\n"));
}

TEST_F(VerbCommands, TheWordsThatNameNoVerbOrNoArgumentAreShownAsTyped) {
    front.ParseUserCommand("get <b>x</b>&#47;");
    front.ParseUserCommand("<b>dance</b>");
    // The ampersand is escaped as well as the angle brackets. Otherwise the typed character code
    // would show as the character it stands for and not as it was typed.
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: &lt;b&gt;x&lt;/b&gt;&amp;#47;\n"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Unrecognized or inaccessible verb: &lt;b&gt;dance&lt;/b&gt;\n"));
}

TEST_F(VerbCommands, AWorldWithACommandProcIsSentTheLinesThatNameNoVerb) {
    world.Send(to_client::ClientSettings{.flags = WorldFlags(WorldFlag::kUsesCommand)});
    // The setting has to arrive before the lines are typed, since a line is treated by the rule in
    // force when it is parsed.
    ASSERT_TRUE(PumpUntil([&] { return Core().console.rawText; }));
    front.ParseUserCommand("dance wildly");
    front.ParseUserCommand("say hi");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kTextLine));
    // FirstReceived() keeps its own copy of the messages, so the bytes stay valid through the
    // later call of Sent().
    const std::optional line = FirstReceived<to_server::TextLine>(MessageType::kTextLine);
    ASSERT_TRUE(line);
    // The whole line goes out unparsed, closed by a carriage return and a line feed.
    EXPECT_EQ(AsText(line->bytes), "dance wildly\r\n");
    // The one command is "say hi": a line that names a verb still goes out as a verb command while
    // the setting is on.
    EXPECT_EQ(Sent().size(), 1u);

    // Settings without the flag switch the rule off again, and the unknown verb is once more
    // reported by the client.
    world.Send(to_client::ClientSettings{});
    ASSERT_TRUE(PumpUntil([&] { return !Core().console.rawText; }));
    front.ParseUserCommand("dance");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Unrecognized or inaccessible verb: dance\n"));
}

TEST_F(VerbCommands, LookupsInTheWorldsListsAreAnsweredInTheOrderTheyWereTyped) {
    front.ParseUserCommand("pick first");
    front.ParseUserCommand("pick second");
    front.ParseUserCommand("pick third");
    std::vector<std::string> asked;
    // The answers 11, 12 and 13 differ, so the commands below show which answer went with which
    // line.
    for (uint32_t answer = 11; answer <= 13; ++answer) {
        ASSERT_TRUE(world.AwaitMessage(MessageType::kLookup));
        const std::vector<NetMsg> lookups = world.Received(MessageType::kLookup);
        // Though three lines are typed at once, the first round sees one lookup, the second two
        // and the third three. Each further lookup waits for the answer to the one before.
        ASSERT_EQ(lookups.size(), asked.size() + 1) << "one lookup waits at a time";
        const auto lookup = DecodeMessage<to_server::ArgumentLookup>(lookups.back().Body());
        ASSERT_TRUE(lookup);
        EXPECT_EQ(lookup->verb, kPick);
        EXPECT_EQ(lookup->source.kind, ObjectCodeKind::kMob);
        // The text points into this round's messages, which end with the loop body, so it is
        // copied into a string.
        asked.emplace_back(lookup->text);
        world.Send(to_client::LookupResult{.match = {ObjectCodeKind::kObj, answer}});
        // Gives the answer time to arrive, so that the waiting command is finished and the next
        // line can ask its lookup.
        Advance(200ms);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"first", "second", "third"}));
    const std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    for (uint32_t at = 0; at < 3; ++at) {
        ASSERT_EQ(sent[at].arguments.size(), 1u);
        EXPECT_EQ(sent[at].arguments[0].object, (ObjectCode{ObjectCodeKind::kObj, 11 + at}));
    }
}

TEST_F(VerbCommands, TheWorldIsAskedForTheWordByTheVerbWhoseArgumentTheWordIs) {
    // Two verbs "take": the first takes nothing, the second an obj of a list that the world keeps.
    constexpr uint32_t kTakeNothing = 20, kTakeFromList = 21;
    // The verb without arguments comes first in the player's list and cannot use the word "gem".
    // The lookup must therefore carry the id of the second verb, or the world would search the
    // wrong list.
    Verb(kTakeNothing, "take", {});
    Verb(kTakeFromList, "take", {{ToUnderlying(InputType::kObj), 3, static_cast<uint8_t>(SourceKind::kList)}});
    Look(kPlayerLook, "Ada", {kTakeNothing, kTakeFromList});
    front.ParseUserCommand("take gem");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kLookup));
    const auto lookup = FirstReceived<to_server::ArgumentLookup>(MessageType::kLookup);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(std::tuple(lookup->verb, lookup->text), std::tuple(kTakeFromList, "gem"));
    EXPECT_EQ(lookup->types.Bits(), ToUnderlying(InputType::kObj));
    world.Send(to_client::LookupResult{.match = {ObjectCodeKind::kObj, 40}});
    // Reading the commands also lets time pass, so the answer sent just above has been handled by
    // then.
    const std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].verb, kTakeFromList);
    ASSERT_EQ(sent[0].arguments.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0].object, (ObjectCode{ObjectCodeKind::kObj, 40}));
}

TEST_F(VerbCommands, AWordThatTheWorldsListLacksOrGivesAsAnotherKindIsNotValid) {
    // "pick" takes an obj: neither no answer nor a mob will do.
    size_t asked = 0;
    // The empty code means that the world found nothing. The mob is a real match of the wrong
    // kind, so the client has to check the answer's type itself.
    for (const ObjectCode answer : {ObjectCode{}, ObjectCode{ObjectCodeKind::kMob, 30}}) {
        // Both rounds expect the same message, so the console is cleared to keep the second from
        // passing on the text of the first.
        front.console.clear();
        front.ParseUserCommand("pick nothing");
        // The number of lookups must rise above that of the earlier rounds, so that the answer
        // goes to this round's question.
        ASSERT_TRUE(PumpUntil([&] { return world.Count(MessageType::kLookup) > asked; }));
        ++asked;
        world.Send(to_client::LookupResult{.match = answer});
        Advance(200ms);
        EXPECT_TRUE(Sent().empty());
        EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: nothing"));
    }
}

TEST_F(VerbCommands, BeforeTheLastWordIsCompletedTheWorldIsAskedForAnEarlierWordOnlyWhenTheListNeedsIt) {
    // "put" completes its second word from a list of the world, which may hang on the first; "tag" from the map.
    constexpr uint32_t kPut = 20, kTag = 21;
    const client::ClientVerbArgument fromList{ToUnderlying(InputType::kObj), 3,
                                              static_cast<uint8_t>(SourceKind::kList)};
    Verb(kPut, "put", {fromList, fromList});
    Verb(kTag, "tag", {fromList, {ToUnderlying(InputType::kObj), 1, static_cast<uint8_t>(SourceKind::kView)}});
    Look(kPlayerLook, "Ada", {kPut, kTag});

    // The "s" is completed from objs in view, whatever "gem" turns out to be, so the client has no
    // reason to ask about the first word.
    front.ExpandCommand("tag gem s");
    EXPECT_EQ(front.completion, "sword ");
    EXPECT_TRUE(world.Received(MessageType::kLookup).empty());

    front.ExpandCommand("put gem b");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kLookup));
    // This is the first lookup since the start of the test. That it belongs to "put" shows that
    // "tag gem s" sent none.
    const auto lookup = FirstReceived<to_server::ArgumentLookup>(MessageType::kLookup);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(std::tuple(lookup->verb, lookup->text), std::tuple(kPut, "gem"));
    world.Send(to_client::LookupResult{.match = {ObjectCodeKind::kObj, 40}});
    // The completion request follows the answer to the lookup because it has to carry the object
    // that "gem" stands for.
    ASSERT_TRUE(world.AwaitMessage(MessageType::kCompletion));
    const auto asked = FirstReceived<to_server::ArgumentCompletion>(MessageType::kCompletion);
    ASSERT_TRUE(asked);
    EXPECT_EQ(std::tuple(asked->verb, asked->text), std::tuple(kPut, "b"));
    // Just the finished word before it travels as an argument; the word being completed goes as
    // the text "b".
    ASSERT_EQ(asked->arguments.size(), 1u);
    EXPECT_EQ(asked->arguments[0].object, (ObjectCode{ObjectCodeKind::kObj, 40}));
    world.Send(to_client::Completions{{"bag"}});
    Advance(200ms);
    EXPECT_EQ(front.completion, "bag ");
}

TEST_F(VerbCommands, TheLastWordIsCompletedFromWhatTheClientKnows) {
    struct Case {
        const char* typed;
        const char* completion;
    };
    // An index after the dot counts from 0. With one sword in reach "sword.0" is a valid name and
    // gets its closing space, while "sword.1" matches nothing.
    const Case cases[] = {
        {"gi", "give "},      // a verb's name, with no quote since an obj follows
        {"sa", "say \""},     // the text that follows begins with a quote
        {"get s", "sword "},  // the source of a verb in reach
        {"give sw", "sword "},
        {"give sword ", ""},  // a number is not completed
        {".nor", ".north"},
        {".wa", ".walk "},  // a dot that no number follows is no index
        {"get sword.0", "sword.0 "},
        {"get sword.1", ""},
    };
    for (const Case& one : cases) {
        front.completion.clear();
        front.ExpandCommand(one.typed);
        EXPECT_EQ(front.completion, one.completion) << one.typed;
    }
    front.ExpandCommand("get s");
    // The word to replace begins after "get ", which is four characters, so its offset is 4.
    EXPECT_EQ(front.completionAt, 4u);
    EXPECT_TRUE(world.Received(MessageType::kCompletion).empty());
}

TEST_F(VerbCommands, AKeyArgumentIsCompletedFromTheNamesOfTheLocalKeys) {
    constexpr uint32_t kUnlock = 20;
    AddKey("Zed", "secret");
    Verb(kUnlock, "unlock", {{ToUnderlying(InputType::kKey)}});
    // Adds the verb to the player's look directly, which keeps the verbs it has; Look() would have
    // replaced them.
    Core().world.Appearances().Get(kPlayerLook)->verbs.push_back(kUnlock);
    front.ExpandCommand("unlock Z");
    EXPECT_EQ(front.completion, "Zed ");
}

TEST_F(VerbCommands, AWordOfAListThatTheWorldKeepsIsCompletedThroughTheWorld) {
    front.ExpandCommand("pick f");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kCompletion));
    const auto asked = FirstReceived<to_server::ArgumentCompletion>(MessageType::kCompletion);
    ASSERT_TRUE(asked);
    EXPECT_EQ(std::tuple(asked->verb, asked->text), std::tuple(kPick, "f"));

    world.Send(to_client::Completions{{"first", "fifth"}});
    Advance(200ms);
    // "first" and "fifth" share just "fi". No space follows, because the word is not finished
    // while more than one name fits.
    EXPECT_EQ(front.completion, "fi");
    // The names are shown in sorted order, not in the order the world sent them.
    EXPECT_EQ(front.possibleNames, (std::vector<std::string>{"fifth", "first"}));

    front.ExpandCommand("pick fir");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kCompletion));
    world.Send(to_client::Completions{{"first"}});
    Advance(200ms);
    EXPECT_EQ(front.completion, "first ");

    // An answer that nothing waits for is a fault of the world.
    EXPECT_FALSE(Core().parsers.Waiting());
    // The message goes straight to the dispatcher, so its complaint can be checked at once. No
    // parser may be waiting here, or the list would be taken as that parser's answer.
    Core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::Completions{{"first"}})));
    EXPECT_THAT(front.debug, HasSubstr("Received unexpected expansion list\n"));
}

TEST_F(VerbCommands, AChoiceOfAPromptIsTypedInPartAndLookedUpByTheWorld) {
    constexpr uint32_t kRequest = 5;
    const InputTypes types{InputType::kNull, InputType::kAnything};
    world.Send(
        to_client::Prompt{.question = "Which one?", .types = types, .source = SourceKind::kList, .request = kRequest});
    Advance(200ms);
    ASSERT_EQ(front.State(), client::PromptState::kQuestion);
    // While the question is open, the typed line is its answer and is not searched for a verb.
    front.ParseUserCommand("sw");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPromptLookup));
    const auto lookup = FirstReceived<to_server::PromptLookup>(MessageType::kPromptLookup);
    ASSERT_TRUE(lookup);
    // The lookup repeats the request number of the prompt, which ties it to the question it
    // belongs to.
    EXPECT_EQ(std::tuple(lookup->text, lookup->request), std::tuple("sw", kRequest));

    world.Send(to_client::LookupResult{.match = {ObjectCodeKind::kObj, kSword}});
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPrompt));
    // The final answer carries the object that the world matched, not the typed "sw", and the same
    // request number. After it the front end leaves the question and returns to play.
    const auto answer = FirstReceived<to_server::PromptAnswer>(MessageType::kPrompt);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request, kRequest);
    EXPECT_EQ(answer->answer.object, (ObjectCode{ObjectCodeKind::kObj, kSword}));
    Advance(200ms);
    EXPECT_EQ(front.State(), client::PromptState::kPlaying);
}

TEST_F(VerbCommands, AMissingTextIsAskedOfTheFrontEndAndPutBackWhenItDeclines) {
    front.ParseUserCommand("say");
    // The front end is offered the line and the missing argument. The one in this test gives no
    // text, so the typed line goes back into the input, the usage is printed and nothing is sent.
    EXPECT_THAT(front.textBoxes, testing::ElementsAre("say|\"text\""));
    EXPECT_EQ(front.inputText, "say");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: say \"text\"\n"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(VerbCommands, TheHelpOfALineAndTheWordThatNamesAnObjectForIt) {
    EXPECT_EQ(front.GetHelpStr("give"), "usage: give obj number\n");
    // A command of the client itself has no usage built from a world's verb, so there is no help
    // text to give.
    EXPECT_EQ(front.GetHelpStr(".configure"), std::nullopt);
    EXPECT_EQ(front.GenAddArgText("give", MakeObjCid(kSword)), "give sword ");
    // The open quote means that a text is being typed, and a text has no place for an object's
    // name.
    EXPECT_EQ(front.GenAddArgText("say \"hi", MakeObjCid(kSword)), std::nullopt);
    // A second sword of the same name is picked by its place.
    Place(client::MovableKind::kObj, 8, kSwordLook, 4, 5);
    const std::optional<std::string> second = front.GenAddArgText("give", MakeObjCid(kSword));
    const std::optional<std::string> first = front.GenAddArgText("give", MakeObjCid(8));
    ASSERT_TRUE(first && second);
    // The two swords share one look and so one name. Each needs a word of its own, or picking one
    // could act on the other.
    EXPECT_NE(*first, *second);
    // Which sword gets the index 1 is left open, so either will do.
    EXPECT_TRUE(*first == "give sword.1 " || *second == "give sword.1 ") << *first << " " << *second;
    // Out of a list that the world keeps, the world picks it by its tag and index.
    EXPECT_EQ(front.GenAddArgText("pick", MakeObjCid(kSword)), StrFormat("pick sword.0x%x ", 0x2000000 | kSword));
}

TEST_F(VerbCommands, TheVerbsOfAnObjectAreThoseItCanBeTheSourceOrFirstArgumentOf) {
    // GetVerbList() writes into slots that the caller provides and returns how many it filled. The
    // eight are more than needed, and the unused ones are cut off before the comparison.
    std::vector<std::string> names(8);
    const uint16_t count = front.GetVerbList(MakeObjCid(kSword), names, {});
    names.resize(count);
    // A list that the world keeps may hold anything of its type.
    EXPECT_THAT(names, testing::UnorderedElementsAre("get", "give", "pick"));
}

TEST_F(VerbCommands, HelpListsThePlayersActionsAndGivesTheUsageOfACommand) {
    front.PrintHelp("");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("actions:\n"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("say"));
    // The next check compares the whole console text, so the list of actions has to go first.
    front.console.clear();
    front.PrintHelp("give");
    EXPECT_EQ(front.ConsoleText(), "usage: give obj number\n");
}

TEST_F(VerbCommands, TheAnswerToAQuestionOfTheWorldsListIsCompletedThroughTheWorld) {
    world.Send(to_client::Prompt{
        .question = "Which one?", .types = {InputType::kAnything}, .source = SourceKind::kList, .request = 9});
    Advance(200ms);
    front.ExpandCommand("bl");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPromptCompletion));
    const auto asked = FirstReceived<to_server::PromptCompletion>(MessageType::kPromptCompletion);
    ASSERT_TRUE(asked);
    // The whole line is the text to complete, with no verb split off, and the request number takes
    // the place of a verb in saying what it is for.
    EXPECT_EQ(std::tuple(asked->text, asked->request), std::tuple("bl", 9u));
    // Handed straight to the dispatcher, the answer is handled at once, and the completion can be
    // checked without letting time pass.
    Core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::Completions{{"blue"}})));
    EXPECT_EQ(front.completion, "blue ");
}

}  // namespace
}  // namespace orvak::test
