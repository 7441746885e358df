/*
 * Drives movement, mouse input and answers to the world's questions through the front end, and
 * decodes what reaches the scripted world. Tests that send moves call StartPlaying first, since
 * moves are refused until LoginCompleted has run. The first move leaves at once, and later ones
 * wait in Core().commands until Advance moves the manual clock on by 100 ms. Wheel and mouse-move
 * commands queue behind them, so their tests send two moves beforehand to make them wait. Which
 * mouse commands go out depends on session.mouseProcs, which the tests fill by hand.
 */
#include <gmock/gmock.h>

#include "client/commands/command_queue.h"
#include "client/commands/mouse_commands.h"
#include "client/commands/movement.h"
#include "client_fixture.h"
#include "net/protocol/to_server.h"

// Movement and the pacing of commands to the world's tick, as a held arrow key sends them.

namespace orvak::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

constexpr uint8_t kKeyEvent = 1;
constexpr uint8_t kEast = 4;

// A move carries its direction in the verb field. Other kinds of command are not filtered out, so
// this fits only tests that send nothing but moves.
std::vector<uint32_t> SentDirections(const ScriptedWorld& world) {
    std::vector<uint32_t> directions;
    for (const NetMsg& message : world.Received(MessageType::kCommand)) {
        const auto command = DecodeMessage<to_server::Command>(message.Body());
        if (command) directions.push_back(command->verb);
    }
    return directions;
}

TEST(CommandArguments, EachTypeGoesInTheFormThatTheWorldReads) {
    using client::CommandArgType;
    // The two name fields are compared only for kName, so the other rows leave them at their
    // defaults.
    struct Case {
        client::CommandArg arg;
        ArgumentKind kind;
        uint16_t nameTypes = 0;
        uint32_t nameVerb = kNoId;
    };
    // In the kServerList row the reference 0x05000123 is split: the top byte 5 becomes nameVerb
    // and the rest, 0x123, becomes nameTypes. The kMob row keeps its 7 as nameTypes and has 0xFFFF
    // as nameVerb. An upload goes out as kObject, just as a null does, and not as text.
    const Case cases[] = {
        {{.type = CommandArgType::kNumber, .number = 2}, ArgumentKind::kNumber},
        {{.type = CommandArgType::kText, .text = "hi"}, ArgumentKind::kText},
        {{.type = CommandArgType::kCommandText, .text = "hi"}, ArgumentKind::kRawText},
        // A name to match against a verb's list carries the list's types and range, any other the index alone.
        {{.type = CommandArgType::kResolve, .ref = {CidKind::kServerList, 0x05000123}, .text = "bo"},
         ArgumentKind::kName,
         0x123,
         5},
        {{.type = CommandArgType::kResolve, .ref = {CidKind::kMob, 7}, .text = "bo"}, ArgumentKind::kName, 7, 0xFFFF},
        {{.type = CommandArgType::kNull}, ArgumentKind::kObject},
        {{.type = CommandArgType::kUpload, .text = "a.txt"}, ArgumentKind::kObject},
    };
    // A text with a zero byte in it would reach the world cut short, so it goes as the empty text.
    EXPECT_EQ(client::WireFormOf({.type = CommandArgType::kText, .text = std::string("ab\0cd", 5)}).text, "");
    for (const Case& entry : cases) {
        SCOPED_TRACE(static_cast<int>(entry.arg.type));
        const CommandArgument wire = client::WireFormOf(entry.arg);
        EXPECT_EQ(wire.kind, entry.kind);
        if (entry.kind != ArgumentKind::kName) continue;
        EXPECT_EQ(std::tuple(wire.nameTypes, wire.nameVerb, wire.text),
                  std::tuple(entry.nameTypes, entry.nameVerb, "bo"));
    }
}

TEST_F(ClientTest, AnArrowKeySendsOneMoveATickAndDropsTheRepeatsBeyondTheFloodLimit) {
    StartPlaying();
    // Each repeat of a held key is an event of its own, as the front end reports it.
    for (int repeat = 0; repeat < 6; ++repeat) {
        // A new event before each move makes the six moves separate key presses to the queue,
        // unlike the next test, where one event covers three moves.
        front.CommandEvent(kKeyEvent, 'E', true);
        EXPECT_TRUE(front.GenMoveCommand(kEast));
    }
    PumpUntilIdle();
    EXPECT_EQ(world.Count(MessageType::kCommand), 1u);
    // Of the six moves one has left and four wait, so the sixth was dropped, even though
    // GenMoveCommand answered true for it. A true result therefore does not promise that the move
    // will be sent.
    EXPECT_EQ(Core().commands.QueuedCount(), 4u);

    // One waiting move leaves per 100 ms, which takes the count from 1 to 5 in four steps.
    for (size_t tick = 1; tick <= 4; ++tick) {
        Advance(100ms);
        EXPECT_EQ(world.Count(MessageType::kCommand), 1 + tick);
    }
    // One more tick with an empty queue shows that the dropped sixth move does not turn up late.
    Advance(100ms);
    EXPECT_EQ(world.Count(MessageType::kCommand), 5u);
    EXPECT_THAT(SentDirections(world), testing::Each(kEast));
}

TEST_F(ClientTest, RepeatsOfOneEventFollowItThroughTheQueue) {
    StartPlaying();
    front.CommandEvent(kKeyEvent, 'E', true);
    for (int repeat = 0; repeat < 3; ++repeat) EXPECT_TRUE(front.GenMoveCommand(kEast));
    PumpUntilIdle();
    EXPECT_EQ(world.Count(MessageType::kCommand), 1u);
    // Three moves under one event make one sent and two waiting. Two ticks later the world has the
    // three of them.
    EXPECT_EQ(Core().commands.QueuedCount(), 2u);
    Advance(100ms);
    Advance(100ms);
    EXPECT_EQ(world.Count(MessageType::kCommand), 3u);
}

TEST_F(ClientTest, MovesFollowTheWayTheMapIsViewed) {
    // Directions are sets of bits, and each bit is turned by itself. With view 4, the 4 turns to 2
    // and the 1 to 4, so the diagonal 5 (4 and 1) becomes 6 (2 and 4). View 2 is a half turn: 6
    // becomes 9, which is 1 and 8. No direction, 0, stays 0.
    EXPECT_EQ(client::TurnByView(kEast, 4), 2);
    EXPECT_EQ(client::TurnByView(5, 4), 6);
    EXPECT_EQ(client::TurnByView(1, 8), 8);
    EXPECT_EQ(client::TurnByView(6, 2), 9);
    EXPECT_EQ(client::TurnByView(0, 2), 0);

    StartPlaying();
    Core().session.viewDirection = 4;
    EXPECT_TRUE(front.GenWalkCommand(kEast));
    PumpUntilIdle();
    const auto command = DecodeMessage<to_server::Command>(world.First(MessageType::kCommand).Body());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->kind, to_server::CommandKind::kMoveAgain);
    // The walk was asked for as 4 and arrives as 2, the first turn checked above, so the client
    // turns the direction before it sends it.
    EXPECT_EQ(command->verb, 2u);
    EXPECT_FALSE(Core().console.walk);
}

TEST_F(ClientTest, NoMoveLeavesBeforeTheWorldHasNamedThePlayer) {
    // LogInAsGuest stops short of LoginCompleted, the step by which StartPlaying names the
    // player's mob.
    LogInAsGuest();
    EXPECT_FALSE(front.GenMoveCommand(kEast));
    EXPECT_FALSE(front.GenMoveCommand(3));
}

TEST_F(ClientTest, AnAnswerToTheWorldsQuestionGoesBackAtOnce) {
    StartPlaying();
    // The 7 is the number of the request. The answer has to carry it back so that the world can
    // tell which question it belongs to.
    Core().console.AskServerInput("", "What is your name?", "", 7, {4, 0, 0});
    EXPECT_THAT(front.prompts.back(), testing::HasSubstr("What is your name?"));
    // While the question stands, a typed line is its answer and not a command. It arrives without
    // a call to Advance, so it does not wait for the tick as moves do.
    front.ParseUserCommand("Ada");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPrompt));
    const auto answer = DecodeMessage<to_server::PromptAnswer>(world.First(MessageType::kPrompt).Body());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request, 7u);
    EXPECT_EQ(answer->answer.kind, ArgumentKind::kText);
    EXPECT_EQ(answer->answer.text, "Ada");
    EXPECT_EQ(front.State(), client::PromptState::kPlaying);
}

TEST_F(ClientTest, HelpWhileTheWorldAsksAsksForTheAnswerAgain) {
    StartPlaying();
    Core().console.AskServerInput("", "What is your name?", "", 7, {4, 0, 0});
    ASSERT_EQ(front.State(), client::PromptState::kQuestion);
    front.PrintHelp("");
    // The world's question is answered as a command for it, so its help is that command's usage.
    EXPECT_THAT(front.ConsoleText(), testing::HasSubstr("usage:  \"text\"\n"));
    // Asking for help did not use up the question, so the next typed line still answers it.
    front.ParseUserCommand("Ada");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPrompt));
    EXPECT_EQ(front.State(), client::PromptState::kPlaying);
}

TEST_F(ClientTest, AWrongAnswerFromTheDialogOfTheWorldsQuestionShowsTheDialogAgain) {
    StartPlaying();
    front.showsDialogs = true;
    Core().console.AskServerInput("", "How many?", "", 7, {8, 0, 0});
    ASSERT_EQ(front.textBoxes.size(), 1u);
    EXPECT_EQ(front.State(), client::PromptState::kPlaying) << "the dialog asks, not the console";
    // The dialog hands its answer in through the .prompt command. Since the console is not the one
    // asking, the state stays kPlaying throughout.
    front.ParseCommand(".prompt abc");
    EXPECT_THAT(front.ConsoleText(), testing::HasSubstr("Sorry, the following is not valid: abc"));
    EXPECT_TRUE(Core().console.HasQuestion());
    EXPECT_EQ(front.textBoxes.size(), 2u) << "the dialog that asked is gone, so it is shown again";
    front.ParseCommand(".prompt 3");
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPrompt));
    EXPECT_FALSE(Core().console.HasQuestion());
    // The valid answer closes the question without a third box.
    EXPECT_EQ(front.textBoxes.size(), 2u);
}

TEST_F(ClientTest, MouseParametersNameTheButtonsAsTheWorldsVersionExpects) {
    MouseParams mouse;
    mouse.iconX = 3;
    mouse.iconY = 4;
    mouse.visibleX = 3;
    mouse.visibleY = 4;
    mouse.buttons = MouseParams::kLeft;
    mouse.button = MouseParams::kRight;
    // Here buttons holds what is pressed and button the one that the event is about. Up to 513
    // only the latter is named, as right=1. From 514 on the pressed ones get the =1 form, and the
    // event's own moves to button=right.
    EXPECT_EQ(mouse.ParamString(513), "icon-x=3;icon-y=4;right=1");
    EXPECT_EQ(mouse.ParamString(514), "icon-x=3;icon-y=4;left=1;button=right");
    EXPECT_EQ(MouseParams().ParamString(514), "");
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, AMouseCommandGoesOnlyToAWorldThatDefinesItsProc) {
    StartPlaying();
    Core().session.worldVersion = 515;
    MouseParams mouse;
    mouse.object = MakeObjCid(12);
    mouse.tileX = 3;
    mouse.tileY = 4;
    mouse.control = "map";
    mouse.button = MouseParams::kLeft;
    // True although nothing is sent: the click was handled, but the world has not said that it
    // defines the proc. Only a mouse event without an object, as at the end of this test, gives
    // false.
    EXPECT_TRUE(front.GenClickCommand(mouse));
    PumpUntilIdle();
    EXPECT_EQ(world.Count(MessageType::kCommand), 0u);

    Core().session.mouseProcs = client::MouseProcsOf(true, false, {}, {});
    EXPECT_TRUE(front.GenClickCommand(mouse));
    ASSERT_TRUE(world.AwaitMessage(MessageType::kCommand));
    const auto click = DecodeMessage<to_server::Command>(world.First(MessageType::kCommand).Body());
    ASSERT_TRUE(click);
    EXPECT_EQ(click->kind, to_server::CommandKind::kClick);
    EXPECT_EQ(click->source, (ObjectCode{ObjectCodeKind::kObj, 12}));
    ASSERT_EQ(click->arguments.size(), 3u);
    // The tile is packed into one number with x in the low 16 bits and y above them, so tile 3,4
    // is 3 + 4 * 65536 = 262147.
    EXPECT_EQ(click->arguments[0].object, (ObjectCode{ObjectCodeKind::kTurfAtPoint, 3 | 4 << 16}));
    EXPECT_EQ(click->arguments[1].text, "map");
    EXPECT_EQ(click->arguments[2].text, "button=left");

    MouseParams nothing;
    EXPECT_FALSE(front.GenClickCommand(nothing));
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, ADropOntoANumberedPlaceSendsTheNumberAndOntoAnObjectTheObject) {
    StartPlaying();
    Core().session.worldVersion = 515;
    WorldFlags flags;
    flags.Set(WorldFlag::kUsesMouseDrop, true);
    Core().session.mouseProcs = client::MouseProcsOf(false, false, flags, {});
    MouseParams source;
    source.object = MakeObjCid(12);
    const struct {
        Cid target;
        ArgumentKind kind;
    } cases[] = {{Cid{CidKind::kWholeNumber, 4}, ArgumentKind::kNumber}, {MakeObjCid(13), ArgumentKind::kObject}};
    for (const auto& c : cases) {
        MouseParams current;
        current.object = c.target;
        // Both cases run against the same world, whose messages pile up, so each case counts from
        // here and reads the last message.
        const size_t before = world.Count(MessageType::kCommand);
        EXPECT_TRUE(client::GenDragCommand(Core(), client::BuiltinVerb::kMouseDrop, source, current));
        PumpUntilIdle();
        ASSERT_EQ(world.Count(MessageType::kCommand), before + 1);
        const auto drop = DecodeMessage<to_server::Command>(world.Received(MessageType::kCommand).back().Body());
        ASSERT_TRUE(drop);
        ASSERT_GE(drop->arguments.size(), 2u);
        // The second argument is the thing dropped onto. A kWholeNumber target must arrive as a
        // plain number, as there is no object behind it to look up.
        EXPECT_EQ(drop->arguments[1].kind, c.kind);
        if (c.kind == ArgumentKind::kNumber) {
            EXPECT_EQ(drop->arguments[1].number, 4.0f);
        } else {
            EXPECT_EQ(drop->arguments[1].object, (ObjectCode{ObjectCodeKind::kObj, 13}));
        }
    }
}

TEST_F(ClientTest, WheelStepsThatWaitUnsentAreSummedIntoOneCommand) {
    StartPlaying();
    Core().session.worldVersion = 515;
    Core().session.mouseProcs =
        client::MouseProcsOf(false, false, {}, SecondWorldFlags{SecondWorldFlag::kUsesMouseWheel});
    // Two moves in one tick leave the second waiting, and the wheel queues behind it.
    EXPECT_TRUE(front.GenMoveCommand(kEast));
    EXPECT_TRUE(front.GenMoveCommand(kEast));
    MouseParams mouse;
    mouse.object = MakeObjCid(5);
    mouse.wheelY = 1;
    EXPECT_TRUE(front.GenMouseWheelCommand(mouse));
    mouse.wheelY = 2;
    EXPECT_TRUE(front.GenMouseWheelCommand(mouse));
    // The first tick releases the second move and the next one the wheel command, so two are
    // needed.
    Advance(100ms);
    Advance(100ms);

    std::vector<float> wheels;
    for (const NetMsg& message : world.Received(MessageType::kCommand)) {
        const auto command = DecodeMessage<to_server::Command>(message.Body());
        // The moves are commands too, so they are skipped by kind. The wheel's distance is the
        // third argument, and 1 + 2 arrives as a single 3.
        if (command && command->kind == to_server::CommandKind::kMouseProc)
            wheels.push_back(command->arguments[2].number);
    }
    EXPECT_THAT(wheels, ElementsAre(3.0F));
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, OnlyTheNewestMouseMoveThatWaitsIsSent) {
    StartPlaying();
    Core().session.worldVersion = 515;
    Core().session.mouseProcs =
        client::MouseProcsOf(false, false, {}, SecondWorldFlags{SecondWorldFlag::kUsesMouseMove});
    EXPECT_TRUE(front.GenMoveCommand(kEast));
    EXPECT_TRUE(front.GenMoveCommand(kEast));
    MouseParams mouse;
    mouse.object = MakeObjCid(5);
    mouse.control = "first";
    EXPECT_TRUE(front.GenMouseMoveCommand(mouse));
    mouse.control = "second";
    // The new mouse move takes the place of the waiting one, where wheel steps would be added up.
    // Both calls return true, though only the second move is sent.
    EXPECT_TRUE(front.GenMouseMoveCommand(mouse));
    Advance(100ms);
    Advance(100ms);

    std::vector<std::string> controls;
    for (const NetMsg& message : world.Received(MessageType::kCommand)) {
        const auto command = DecodeMessage<to_server::Command>(message.Body());
        // The control's name is the second argument and tells the two mouse moves apart, since
        // both are over the same object.
        if (command && command->kind == to_server::CommandKind::kMouseOver) {
            controls.emplace_back(command->arguments[1].text);
        }
    }
    EXPECT_THAT(controls, ElementsAre("second"));
}

}  // namespace
}  // namespace orvak::test
