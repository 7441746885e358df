/*
 * Starts procs that read `world.process`, ends their waits by hand and checks what the procs then
 * return. SlowHost parks the reader on one fixed source, so several calls can wait on the same key
 * at once. Answering or cancelling a wait does not run its proc: that goes on in RunDueProcs, or
 * in the loop behind RunUntilLogHas, and its result then lands in `results`. The slot of an ended
 * wait stays in ReplyWaits until it is taken again or trimmed.
 */
#include "server/procs/reply_waits.h"

#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "server/model/values/strings.h"
#include "server/procs/proc_calls.h"
#include "server/procs/scheduler.h"
#include "support/test_server.h"

namespace orvak::server {
namespace {

// The world's Ask reads the answer in the middle of an expression, so `list(1, answer)[2]` comes
// out right only if that expression survives the wait. In AskAndDelete, `spawn(-1)` runs its body
// at once until it waits, so the asker is deleted while its own proc is waiting.
constexpr std::string_view kAskingWorld = R"(
/datum/asker/proc/Ask()
	return world.process
/world/proc/Ask()
	return list(1, world.process)[2]
/world/proc/AskAndDelete()
	var/datum/asker/asker = new
	spawn(-1) world.log << "got '[asker.Ask()]'"
	del asker
)";

constexpr uint32_t kCommand = 77;
constexpr ReplySource kFromCommand{WaitKind::kProcess, kCommand};

/// A host that makes whoever reads `world.process` wait for a command, which never ends: the test answers in its place.
class SlowHost : public test::TestServer {
public:
    // Runs before the wait is registered, so an answer given here comes ahead of the wait that it
    // belongs to.
    std::function<void()> whileStarting = [] {};
    std::vector<uint32_t> cancelled;

private:
    uint32_t GetProcessId_SIO() override {
        whileStarting();
        WaitForReply({.kind = WaitKind::kProcess, .key = kCommand});
        return 0;
    }
    CommandStatus PollShellCommand_SIO(uint32_t) override { return {.finished = false}; }
    void CancelShellCommand_SIO(uint32_t command) override { cancelled.push_back(command); }
};

class ReplyWaitTest : public testing::Test {
protected:
    ReplyWaitTest() { host.Start(kAskingWorld); }

    void Call(std::string_view name) {
        CallProcByName({.callback = [this](Value result) { results.push_back(result); }}, InternString(name),
                       kWorldValue);
    }

    SlowHost host;
    std::vector<Value> results;
};

TEST_F(ReplyWaitTest, OnlyTheAnswerOfItsKindKeyAndClientCounts) {
    Call("Ask");
    EXPECT_EQ(TicksUntilNextSleeper(false), 1u);
    const Value wrong = MakeNumberValue(1);
    EXPECT_FALSE(ResolveReplyValue({WaitKind::kReply, kCommand}, wrong));
    EXPECT_FALSE(ResolveReplyValue({WaitKind::kProcess, kCommand + 1}, wrong));
    EXPECT_FALSE(ResolveReplyValue({std::nullopt, kCommand, {ValueTag::kClient, 0}}, wrong));
    EXPECT_TRUE(ResolveReplyValue(kFromCommand, MakeNumberValue(5)));
    // The answer is accepted, but the proc has not gone on yet: its callback runs in RunDueProcs.
    EXPECT_TRUE(results.empty());
    RunDueProcs();
    EXPECT_EQ(results, std::vector{MakeNumberValue(5)});
}

TEST_F(ReplyWaitTest, AnEarlyAnswerServesItsOwnWaitOnce) {
    host.whileStarting = [] { ResolveReplyWait(kFromCommand, MakeNumberValue(5)); };
    Call("Ask");
    host.whileStarting = [] {};
    // The first call has used up the early answer, so this one has to wait although its source is
    // the same.
    Call("Ask");
    RunDueProcs();
    EXPECT_EQ(results, std::vector{MakeNumberValue(5)});
    EXPECT_NE(FindReplyWait(kFromCommand), nullptr);
}

TEST_F(ReplyWaitTest, ACancelledWaitGoesOnWithNull) {
    Call("Ask");
    CancelReplyWaits([](const ReplyWait&) { return true; });
    RunDueProcs();
    EXPECT_EQ(results, std::vector{kNullValue});
    EXPECT_EQ(host.cancelled, std::vector{kCommand});
}

TEST_F(ReplyWaitTest, DeletingItsSourceCancelsAWait) {
    Call("AskAndDelete");
    EXPECT_EQ(host.cancelled, std::vector{kCommand});
    EXPECT_TRUE(host.RunUntilLogHas("got ''"));
}

TEST_F(ReplyWaitTest, DeletingTheSourceOfOneWaitAmongOthersCancelsThatOneAlone) {
    const auto waiting = [] {
        return std::ranges::count_if(ReplyWaits(), [](const ReplyWait& wait) { return wait.context; });
    };
    for (int asked = 0; asked < 3; ++asked) Call("Ask");
    ASSERT_EQ(waiting(), 3);
    Call("AskAndDelete");
    EXPECT_EQ(host.cancelled, std::vector{kCommand});
    EXPECT_TRUE(host.RunUntilLogHas("got ''"));
    EXPECT_EQ(waiting(), 3);

    // A slot that was freed is taken again, and the waits there are found as before.
    Call("AskAndDelete");
    EXPECT_EQ(host.cancelled, (std::vector{kCommand, kCommand}));
    // Three askers and one slot used twice make four; a slot lost at each deletion would make
    // five.
    EXPECT_EQ(ReplyWaits().size(), 4u);
    CancelReplyWaits([](const ReplyWait&) { return true; });
    RunDueProcs();
    EXPECT_EQ(results, std::vector(5, kNullValue)) << "two deleters and three askers";
}

TEST_F(ReplyWaitTest, TrimmingGivesBackTheFreeSlotsAboveTheLastWaitAlone) {
    const auto cancelSlots = [](std::vector<ptrdiff_t> slots) {
        // A wait's slot is its distance from the start of the array, and any count above zero
        // selects it.
        CancelReplyWaits([&](const ReplyWait& wait) { return std::ranges::count(slots, &wait - ReplyWaits().data()); });
    };
    for (int asked = 0; asked < 4; ++asked) Call("Ask");
    cancelSlots({1, 3});
    TrimReplyWaits();
    EXPECT_EQ(ReplyWaits().size(), 3u) << "a free slot below a wait stays";
    // Slots 1 and 2 are now both free above the wait in slot 0, so the next trim leaves one slot.
    cancelSlots({2});
    TrimReplyWaits();
    ASSERT_EQ(ReplyWaits().size(), 1u);

    // The slots are taken again, and the waits in them are answered as before.
    Call("Ask");
    Call("Ask");
    EXPECT_EQ(ReplyWaits().size(), 3u);
    EXPECT_TRUE(ResolveReplyValue(kFromCommand, MakeNumberValue(5)));
    CancelReplyWaits([](const ReplyWait&) { return true; });
    TrimReplyWaits();
    EXPECT_TRUE(ReplyWaits().empty());
    RunDueProcs();
    EXPECT_EQ(std::ranges::count(results, MakeNumberValue(5)), 1);
    // Three waits cancelled early, one answered and two cancelled last. The three last waits share
    // one source, yet the answer ends a single one of them.
    EXPECT_EQ(results.size(), 6u);
}

TEST_F(ReplyWaitTest, TheHubsTextsAreKnownOnceWhateverTheirCase) {
    AddKnownHubText(1, "Tester.Game");
    AddKnownHubText(0, "tester.game");
    AddKnownHubText(-1, "Failed.Game");
    AddKnownHubText(2, "Other.Game");
    EXPECT_THAT(KnownHubTexts(), testing::ElementsAre("Tester.Game", "Other.Game"));
}

}  // namespace
}  // namespace orvak::server
