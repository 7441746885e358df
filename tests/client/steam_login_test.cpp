#include <gmock/gmock.h>

#include "client_fixture.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "support/steam/steam_stand_in.h"

// A guest on a machine where Steam runs logs in by its Steam id and proves it with the library's ticket.

namespace orvak::test {
namespace {

class SteamClient : public ClientTest {
protected:
    SteamClient() {
        platform::ForgetSteamLibrary();
        kSteamStandIn.Reset(true);
    }
    // This runs before the destructor of ClientTest, so the client still exists when the library
    // is forgotten. A test that leaves a request waiting for Steam has to drop it before it ends.
    ~SteamClient() override {
        kSteamStandIn.Reset(false);
        platform::ForgetSteamLibrary();
    }
};

TEST_F(SteamClient, AGuestLogsInByItsSteamIdAndAnswersTheWorldWithATicket) {
    ASSERT_NE(kSteamStandIn.handle, nullptr) << dlerror();
    LogInAsGuest();
    const std::optional<KeyLogin> login = DecodeKeyLogin(world.First(MessageType::kKey).Body());
    ASSERT_TRUE(login);
    const std::string identity(AsText(login->identity));
    // The literals are kept apart because a hex escape takes in every hex digit that follows:
    // joined, the digits of the id would become part of the \xFF. The closing zero byte is added
    // as a string of length one, since a zero inside a literal would end it on conversion.
    EXPECT_EQ(identity, std::string("\xFF") + "76561197960287930@steam" + std::string(1, '\0'));

    world.Send(to_client::CertificateRequest{false});
    ASSERT_TRUE(world.AwaitMessage(MessageType::kCertificate));
    // Each read moves the reader on, so the order of the calls is the layout being checked: one
    // byte, the ticket's length, then the ticket.
    NetMsgReader reader(world.First(MessageType::kCertificate));
    EXPECT_EQ(reader.GetByte(), 0);
    const uint32_t length = reader.GetLong();
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(AsText(reader.GetBytes(length)), std::string(16, 'T'));
}

TEST_F(SteamClient, WithoutTheLibraryTheGuestKeyIsSent) {
    kSteamStandIn.Reset(false);
    platform::ForgetSteamLibrary();
    LogInAsGuest();
    const std::optional<KeyLogin> login = DecodeKeyLogin(world.First(MessageType::kKey).Body());
    ASSERT_TRUE(login);
    // The lone byte 255 is the same \xFF that comes before the id in a Steam login.
    EXPECT_EQ(std::vector(login->identity.begin(), login->identity.end()), std::vector<uint8_t>{255});
}

/// A world that asks what Steam knows of its player.
class SteamAskingWorld : public SteamClient {
protected:
    void Ask(uint32_t request, std::string_view key, bool sets = false, std::string_view value = {},
             std::string_view target = "steam") {
        world.Send(
            to_client::PlatformCall{.sets = sets, .request = request, .api = target, .name = key, .value = value});
    }
    /// The client's answer to the request, once the tick has run Steam's callbacks as often as it takes.
    std::optional<to_server::PlatformAnswer> AwaitAnswer(uint32_t request) {
        std::optional<to_server::PlatformAnswer> found;
        const bool came = PumpUntil([&] {
            front.TickClient();
            for (NetMsg& message : world.Received(MessageType::kPlatformCall)) {
                // The client's identity travels under the same message type and is no answer. The
                // kind is the first byte, so an empty body has to be ruled out before it is read.
                if (message.Body().empty() ||
                    message.Body()[0] == ToUnderlying(to_server::PlatformCallKind::kIdentity)) {
                    continue;
                }
                std::optional answer = DecodeMessage<to_server::PlatformAnswer>(message.Body());
                // Answers to earlier requests stay in the world's queue, so a test must give each
                // request a number of its own.
                if (!answer || answer->request != request) continue;
                // The answer's text is a view of its message, which is kept until the next answer.
                answerMessage = std::move(message);
                // Decoded again from the kept message, because the first result still views the
                // copy in the loop, which has been moved from and goes with its vector.
                found = DecodeMessage<to_server::PlatformAnswer>(answerMessage.Body());
            }
            return found.has_value();
        });
        EXPECT_TRUE(came) << "request " << request;
        return found;
    }

    // Holds the bytes behind the last answer's text. The next answer found replaces them, so a
    // test has to finish with one answer before it awaits another.
    NetMsg answerMessage;
};

TEST_F(SteamAskingWorld, NamesStatsAndAchievementsAreReadAndSetOnceSteamHasThePlayersStats) {
    kSteamStandIn.SetStat("score", true, 2.5F);
    // A float holds every whole number only up to 16777216. This one lies above that, and request
    // 3 expects it as text where request 2 expects 2.5 as a number.
    kSteamStandIn.SetStat("big", false, 20000000.0F);
    kSteamStandIn.AddAchievement("WIN", "Winner", "0", 1);
    // The unlock time less 946684800 is 60, the number that request 4 expects.
    kSteamStandIn.Unlock("WIN", 946684800 + 60);
    StartPlaying();
    using Kind = to_server::PlatformCallKind;
    struct Case {
        uint32_t request;
        std::string_view key;
        bool sets;
        std::string_view value;
        std::string_view target;
        Kind kind;
        std::string_view text;  ///< Else a number.
        float number;
    };
    const Case cases[] = {
        {1, "name", false, "", "steam", Kind::kAnswer, "Stand-in Player", 0},
        {2, "stat:score", false, "", "steam", Kind::kAnswer, "", 2.5F},
        {3, "stat:big", false, "", "steam", Kind::kAnswer, "20000000", 0},
        {4, "achievement:WIN", false, "", "steam", Kind::kAnswer, "", 60},
        {5, "stat:score", true, "7", "steam", Kind::kAnswer, "", 1},
        {6, "achievement:WIN", true, "0", "steam", Kind::kAnswer, "", 1},
        {7, "stat:missing", false, "", "steam", Kind::kUnhandled, "", 0},
        {8, "stat:score", true, "more", "steam", Kind::kUnhandled, "", 0},
        {9, "colour", false, "", "steam", Kind::kUnhandled, "", 0},
        {10, "name", false, "", "elsewhere", Kind::kUnhandled, "", 0},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.request);
        Ask(entry.request, entry.key, entry.sets, entry.value, entry.target);
        const std::optional<to_server::PlatformAnswer> answer = AwaitAnswer(entry.request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->kind, entry.kind);
        if (entry.kind != Kind::kAnswer) continue;
        if (!entry.text.empty()) {
            EXPECT_EQ(answer->tag, ValueTag::kString);
            EXPECT_EQ(answer->text, entry.text);
        } else {
            EXPECT_EQ(answer->tag, ValueTag::kNumber);
            EXPECT_EQ(answer->number, entry.number);
        }
    }
    // The 7 is from request 5; request 8, whose value is not a number, has left it alone.
    EXPECT_EQ(kSteamStandIn.Stat("score"), 7.0F);
    EXPECT_FALSE(kSteamStandIn.Achieved("WIN"));
}

TEST_F(SteamAskingWorld, TheIdComesAfterTheTicketThatProvesItOnceSteamHasConfirmedIt) {
    StartPlaying();
    Ask(3, "id");
    const std::optional<to_server::PlatformAnswer> answer = AwaitAnswer(3);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, to_server::PlatformCallKind::kAnswer);
    EXPECT_EQ(answer->text, "76561197960287930");

    const std::vector<NetMsg> calls = world.Received(MessageType::kPlatformCall);
    // Exactly two messages, in the order sent: the identity with its ticket, then the answer that
    // AwaitAnswer picked out.
    ASSERT_EQ(calls.size(), 2u);
    const std::optional identity = DecodeMessage<to_server::PlatformIdentity>(calls[0].Body());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->kind, to_server::PlatformCallKind::kIdentity);
    EXPECT_EQ(std::tuple(identity->target, identity->key, identity->user),
              std::tuple("steam", "id", uint64_t{76561197960287930}));
    EXPECT_EQ(AsText(identity->ticket), std::string(16, 'T'));
}

TEST_F(SteamAskingWorld, ARequestThatTheWorldGivesUpIsAnsweredAtOnceUnlessItWaitsForSteam) {
    StartPlaying();
    // Request 12 was never asked, so nothing waits for Steam under that number and the refusal
    // comes back at once.
    world.Send(to_client::CancelRequest{.request = 12, .code = CancelCode::kPlatformCall});
    const std::optional<to_server::PlatformAnswer> answer = AwaitAnswer(12);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, to_server::PlatformCallKind::kUnhandled);

    Ask(13, "stat:score");
    // The client is not ticked here as AwaitAnswer would do, so the request is still waiting for
    // Steam when the cancel is sent.
    ASSERT_TRUE(PumpUntil([&] { return Core().connection.steamRequests.WaitingCount() == 1; }));
    world.Send(to_client::CancelRequest{.request = 13, .code = CancelCode::kPlatformCall});
    // Sent after the cancel on the same link, so once it is shown the cancel has been handled, and
    // the lack of an answer can be checked without waiting out a time limit.
    world.Send(to_client::Text{"marker"});
    ASSERT_TRUE(PumpUntil([&] { return !front.output.empty(); }));
    // The one message is the answer to request 12.
    EXPECT_EQ(world.Count(MessageType::kPlatformCall), 1u);
    // Steam's callbacks are let go while the library still runs.
    Core().connection.steamRequests.Reset();
}

}  // namespace
}  // namespace orvak::test
