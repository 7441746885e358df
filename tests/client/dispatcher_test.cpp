/*
 * Hands messages built in the test straight to a client's dispatcher and reads the effect from
 * what the recording front end collected as debug, console or output text. Text messages can be
 * held back while the front end asks for it, and they come out later in the order of their
 * arrival.
 */
#include <gmock/gmock.h>

#include "client/messages/dispatcher.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_client.h"
#include "recording_client.h"
#include "utils/scheduling/time_lib.h"

namespace orvak::client {
namespace {

using testing::HasSubstr;

TEST(Dispatcher, ReportsAnUnknownMessageAsABug) {
    test::RecordingClient front;
    MessageDispatcher& dispatcher = front.Core()->dispatcher;

    NetMsg unknown(258);
    // One long makes a body of four bytes, the second number in the report; the first is the
    // message type.
    unknown.PutLong(7);
    dispatcher.Dispatch(unknown);
    EXPECT_EQ(front.debug, "BUG: Unknown message received by client (258,4)\n");
    EXPECT_EQ(dispatcher.RefreshBits(), 0);
}

TEST(Dispatcher, TheAnswerToThePingTellsTheRoundTrip) {
    test::RecordingClient front;
    const TimeValue sent = TimeLib::Now();
    NetMsg pong(MessageType::kPong);
    // Moving the sent time back by two seconds makes the trip last at least 2 seconds. The pattern
    // leaves room for less than a tenth of a second of running time.
    pong.PutLong(static_cast<uint32_t>(sent.seconds) - 2);
    pong.PutLong(static_cast<uint32_t>(sent.microseconds));
    front.Core()->dispatcher.Dispatch(pong);
    ASSERT_EQ(front.console.size(), 1u);
    EXPECT_THAT(front.console[0], testing::MatchesRegex("Round trip ping-pong took 2(\\.0[0-9]*)? seconds\\.\n"));
}

TEST(Dispatcher, KeepsOneTableRowForEachType) {
    test::RecordingClient front;
    EXPECT_EQ(front.debug, "");
    EXPECT_EQ(front.Core()->dispatcher.FindHandler(258), nullptr);
}

NetMsg TextMessage(std::string_view text) {
    return NetMsg(EncodeMessage(to_client::Text{text}));
}

TEST(Dispatcher, HoldsTextWhileTheFrontEndAsksAndReplaysItInOrder) {
    test::RecordingClient front;
    MessageDispatcher& dispatcher = front.Core()->dispatcher;
    front.delayOutput = true;
    dispatcher.Dispatch(TextMessage("first"));
    dispatcher.Dispatch(NetMsg(MessageType::kPing));
    dispatcher.Dispatch(TextMessage("second"));
    EXPECT_THAT(front.output, testing::IsEmpty());

    // Held again, a replayed message keeps its place.
    front.SkinLoaded();
    EXPECT_THAT(front.output, testing::IsEmpty());

    front.delayOutput = false;
    // The next message releases the held texts first, so "third" cannot overtake them.
    dispatcher.Dispatch(TextMessage("third"));
    EXPECT_THAT(front.output, testing::ElementsAre(HasSubstr("first"), HasSubstr("second"), HasSubstr("third")));
}

}  // namespace
}  // namespace orvak::client
