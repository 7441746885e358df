#include <gmock/gmock.h>

#include "client_fixture.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "world_format/input_type.h"
#include "world_format/proc_record.h"

// Typed lines that name the world's verbs: which verb they name, where it comes from, and the values of its
// arguments, as the world's command message carries them.

namespace orvak::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr uint32_t kSay = 1, kWho = 2, kGet = 3, kGive = 4, kDrop = 5, kPick = 6;
constexpr uint32_t kPlayer = 1, kSword = 7;
constexpr uint32_t kPlayerLook = 1, kSwordLook = 2, kFloor = 3;

/// A player on a small map of floor, with a sword beside it, and the verbs of the example world.
class VerbCommands : public ClientTest {
protected:
    VerbCommands() {
        StartPlaying();
        client::ClientWorld& copy = Core().world;
        copy.mapWidth = 10;
        copy.mapHeight = 10;
        copy.ResizeWindowStorage(10, 10, false);
        copy.MoveViewWindow(0, 0, 0);
        Look(kFloor, "floor", {});
        for (uint16_t y = 0; y < 10; ++y) {
            for (uint16_t x = 0; x < 10; ++x) copy.GetMapCell(x, y, 0)->turf = kFloor;
        }
        Verb(kSay, "say", {{ToUnderlying(InputType::kText)}});
        Verb(kWho, "who", {});
        Verb(kGet, "get", {}, SourceKind::kView, 1);
        Verb(kDrop, "drop", {}, SourceKind::kUsrContents);
        Verb(kGive, "give",
             {{ToUnderlying(InputType::kObj), 1, static_cast<uint8_t>(SourceKind::kView)},
              {ToUnderlying(InputType::kNum)}});
        Verb(kPick, "pick", {{ToUnderlying(InputType::kObj), 2, static_cast<uint8_t>(SourceKind::kList)}});
        Look(kPlayerLook, "Ada", {kSay, kWho, kGive, kPick});
        Look(kSwordLook, "sword", {kGet, kDrop});
        copy.playerMob = kPlayer;
        Place(client::MovableKind::kMob, kPlayer, kPlayerLook, 4, 4);
        Place(client::MovableKind::kObj, kSword, kSwordLook, 5, 5);
        copy.view.sightX = 4;
        copy.view.sightY = 4;
    }

    void Look(uint32_t id, std::string name, std::vector<uint32_t> verbs) {
        client::ClientAppearance* look = Core().world.Appearances().Create(id, 0);
        look->name = std::move(name);
        look->verbs = std::move(verbs);
        look->states = {};
    }
    void Verb(uint32_t id, std::string name, std::vector<client::ClientVerbArgument> arguments,
              SourceKind source = SourceKind::kNone, uint8_t range = 0) {
        client::ClientVerb* verb = Core().world.GetOrCreateVerb(id);
        verb->name = std::move(name);
        verb->arguments = std::move(arguments);
        verb->sourceKind = static_cast<uint8_t>(source);
        verb->sourceRange = range;
        verb->flags = {};
    }
    void Place(client::MovableKind kind, uint32_t id, uint32_t look, uint16_t x, uint16_t y) {
        client::ClientMovable* movable = Core().world.SetMovableAppearance(kind, id, 0, look);
        Core().world.MoveMovable(*movable, x, y, 0);
    }
    void MoveSword(uint16_t x, uint16_t y) { Core().world.MoveMovable(*Core().world.GetObj(kSword), x, y, 0); }

    /// The verb commands that the world has received, in order. Their texts point into the messages kept here.
    std::vector<to_server::Command> Sent() {
        Advance(200ms);
        received = world.Received(MessageType::kCommand);
        std::vector<to_server::Command> commands;
        for (const NetMsg& message : received) {
            if (auto command = DecodeMessage<to_server::Command>(message.Body())) commands.push_back(*command);
        }
        return commands;
    }

    std::vector<NetMsg> received;
};

TEST_F(VerbCommands, APlayerVerbIsSentFromThePlayersMobWithTheRestOfTheLineAsItsText) {
    front.ParseUserCommand("say hi there");
    front.ParseUserCommand("who");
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

TEST_F(VerbCommands, AQuotedTextIsTakenWithoutItsQuotes) {
    front.ParseUserCommand("say \"hi\"");
    const std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0].text, "hi");
}

TEST_F(VerbCommands, AVerbInViewOfOneIsTakenFromASwordOneTileAwayAndRefusedFromTwo) {
    front.ParseUserCommand("get sword");
    std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].verb, kGet);
    EXPECT_EQ(sent[0].source.kind, ObjectCodeKind::kObj);

    MoveSword(6, 4);
    front.ParseUserCommand("get sword");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: sword"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: get is not accessible"));
}

TEST_F(VerbCommands, AVerbOfTheInventoryNeedsTheThingInTheInventory) {
    front.ParseUserCommand("drop sword");
    EXPECT_TRUE(Sent().empty());
    Core().world.lists.playerObjs.push_back(kSword);
    front.ParseUserCommand("drop sword");
    ASSERT_EQ(Sent().size(), 1u);
}

TEST_F(VerbCommands, ObjectAndNumberArgumentsAreFoundAndAWrongOneIsReported) {
    front.ParseUserCommand("give sword 3");
    std::vector<to_server::Command> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].arguments.size(), 2u);
    EXPECT_EQ(sent[0].arguments[0].kind, ArgumentKind::kObject);
    EXPECT_EQ(sent[0].arguments[1].kind, ArgumentKind::kNumber);
    EXPECT_EQ(sent[0].arguments[1].number, 3.0f);

    front.ParseUserCommand("give shield 3");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: shield"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: give obj number"));
}

TEST_F(VerbCommands, AMissingArgumentPrintsTheUsageAndAnUnknownVerbSaysSo) {
    front.ParseUserCommand("give");
    front.ParseUserCommand("dance");
    EXPECT_TRUE(Sent().empty());
    EXPECT_THAT(front.ConsoleText(), HasSubstr("usage: give obj number\n"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Unrecognized or inaccessible verb: dance\n"));
}

TEST_F(VerbCommands, LookupsInTheWorldsListsAreAnsweredInTheOrderTheyWereTyped) {
    front.ParseUserCommand("pick first");
    front.ParseUserCommand("pick second");
    front.ParseUserCommand("pick third");
    std::vector<std::string> asked;
    for (uint32_t answer = 11; answer <= 13; ++answer) {
        ASSERT_TRUE(world.AwaitMessage(MessageType::kLookup));
        const std::vector<NetMsg> lookups = world.Received(MessageType::kLookup);
        ASSERT_EQ(lookups.size(), asked.size() + 1) << "one lookup waits at a time";
        const auto lookup = DecodeMessage<to_server::ArgumentLookup>(lookups.back().Body());
        ASSERT_TRUE(lookup);
        EXPECT_EQ(lookup->verb, kPick);
        EXPECT_EQ(lookup->source.kind, ObjectCodeKind::kMob);
        asked.emplace_back(lookup->text);
        world.Send(to_client::LookupResult{.match = {ObjectCodeKind::kObj, answer}});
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

TEST_F(VerbCommands, AWordThatTheWorldsListLacksIsNotValid) {
    front.ParseUserCommand("pick nothing");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kLookup));
    world.Send(to_client::LookupResult{});
    Advance(200ms);
    EXPECT_TRUE(Sent().empty());
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Sorry, the following is not valid: nothing"));
}

}  // namespace
}  // namespace orvak::test
