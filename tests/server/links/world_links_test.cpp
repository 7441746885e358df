#include <gmock/gmock.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "net/hub/messages/from_hub.h"
#include "net/hub/messages/hub_wire.h"
#include "net/keys/child_world_secret.h"
#include "net/keys/key_data.h"
#include "net/links/frame_format.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "platform/processes/process.h"
#include "server/builtins/child_worlds.h"
#include "server/host/hub/server_hub_link.h"
#include "server/links/worlds/child_links.h"
#include "server/links/worlds/world_hello.h"
#include "server/links/worlds/world_link.h"
#include "server/model/hosting/host_key.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "support/recording_link.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/stand_in_player.h"
#include "support/test_server.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using test::TestServer;
using testing::ElementsAre;
using testing::HasSubstr;

std::function<uint32_t()> Draws(uint32_t seed) {
    return [chance = std::make_shared<std::mt19937>(seed)] { return static_cast<uint32_t>((*chance)()); };
}

TEST(WorldHello, BothEndsAgreeOnTheKeysWhateverTheFiller) {
    for (uint32_t seed = 0; seed < 64; ++seed) {
        const RandomSource random = Draws(seed);
        const uint32_t callerKey = DrawWorldLinkKey(random);
        const std::optional<WorldHello> hello = DecodeWorldHello(EncodeWorldHello(callerKey, random));
        ASSERT_TRUE(hello);
        EXPECT_EQ(hello->linkKey, callerKey);
        EXPECT_EQ(JudgeWorldHello(*hello), WorldHelloResult::kAccepted);

        const uint32_t newKey = DrawWorldLinkKey(random);
        const NetMsg answer = EncodeWorldHelloAnswer(WorldHelloResult::kAccepted, hello->linkKey, newKey, random);
        const std::optional<WorldHelloAnswer> decoded = DecodeWorldHelloAnswer(answer, callerKey);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->linkKey, newKey);
        EXPECT_EQ(decoded->version, 515u);
    }
}

TEST(WorldHello, IsJudgedByBothVersions) {
    EXPECT_EQ(JudgeWorldHello({.version = 275, .oldestAnswererVersion = 475}), WorldHelloResult::kCallerTooOld);
    EXPECT_EQ(JudgeWorldHello({.version = 276, .oldestAnswererVersion = 515}), WorldHelloResult::kAccepted);
    EXPECT_EQ(JudgeWorldHello({.version = 600, .oldestAnswererVersion = 516}), WorldHelloResult::kAnswererTooOld);
    EXPECT_FALSE(DecodeWorldHello(NetMsg(MessageType::kWorldHello)));
}

/// Another world as this one meets it: it answers the hello with `helloResult` and each topic with the next answer.
class FakeWorld : public test::RecordingLink {
public:
    void HandleMsg(NetMsg& message) override {
        RecordingLink::HandleMsg(message);
        if (message.type == MessageType::kWorldHello) {
            const std::optional<WorldHello> hello = DecodeWorldHello(message);
            ASSERT_TRUE(hello);
            scrambleKey = hello->linkKey;
            SendMsg(EncodeWorldHelloAnswer(helloResult, hello->linkKey, kNewKey, Draws(1)));
            scrambleKey = kNewKey;
        } else if (message.type == MessageType::kWorldTopic && next < answers.size()) {
            SendMsg(answers[next++]);
        }
    }

    static inline WorldHelloResult helloResult = WorldHelloResult::kAccepted;
    static inline std::vector<NetMsg> answers;
    size_t next = 0;

private:
    static constexpr uint32_t kNewKey = 0x600DCAFE;
};

constexpr char kAskingWorld[] = R"(
/world/Topic(address)
	var/answer = Export(address)
	world.log << "answer [isnull(answer) ? "null" : answer]"
)";

NetMsg Answer(ValueTag tag, float number = 0, std::string_view text = "") {
    return EncodeMessage(to_client::TopicAnswer{tag, number, text});
}

std::vector<to_server::WorldTopic> TopicsOf(const test::RecordingLink& link) {
    std::vector<to_server::WorldTopic> topics;
    for (const auto& [type, body] : link.messages) {
        if (type != ToUnderlying(MessageType::kWorldTopic)) continue;
        if (const auto topic = DecodeMessage<to_server::WorldTopic>(AsBytes(body))) topics.push_back(*topic);
    }
    return topics;
}

TEST(WorldLinks, EveryAnswerResumesItsProcAndAnUnknownTypeGivesNull) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    FakeWorld::answers = {Answer(ValueTag::kNumber, 3.5f), Answer(ValueTag::kString, 0, "text"),
                          Answer(ValueTag::kNull), Answer(ValueTag::kNumber, 0), Answer(ValueTag::kList)};
    test::LinkPort<FakeWorld> other;
    TestServer server;
    server.Start(kAskingWorld);
    const std::string address = StrFormat("127.0.0.1:%u", other.Port());
    // One link carries every topic, one after another.
    for (int request = 0; request < 5; ++request)
        server.SendWorldTopicMsg(address + "?topic" + std::to_string(request));
    ASSERT_TRUE(server.RunUntilLogHas("(15)\nanswer null\n")) << server.log;
    EXPECT_EQ(server.log,
              "answer 3.5\nanswer text\nanswer null\nanswer 0\n"
              "BUG: Unexpected type in SRV2SRV_MSG (15)\nanswer null\n");

    std::vector<std::string_view> topics;
    for (const to_server::WorldTopic& topic : TopicsOf(other.NextLink())) topics.push_back(topic.topic);
    EXPECT_THAT(topics, ElementsAre("?topic0", "?topic1", "?topic2", "?topic3", "?topic4"));
}

/// A world that answers a topic with pings, each after a run of messages of no use, and never with an answer.
class PingingWorld : public FakeWorld {
public:
    void HandleMsg(NetMsg& message) override {
        if (message.type != MessageType::kWorldTopic) return FakeWorld::HandleMsg(message);
        for (int run = 0; run < 20; ++run) {
            for (int useless = 0; useless < 50; ++useless) SendMsg(NetMsg(static_cast<MessageType>(99)));
            SendMsg(NetMsg(MessageType::kPing));
        }
    }
};

TEST(WorldLinks, AWorldThatPingsBackIsToldOfOnceAndItsPingsDoNotExcuseMessagesOfNoUse) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    test::LinkPort<PingingWorld> other;
    TestServer server;
    server.Start(kAskingWorld);
    server.SendWorldTopicMsg(StrFormat("127.0.0.1:%u?x", other.Port()));
    ASSERT_TRUE(server.RunUntilLogHas("answer null\n")) << server.log;
    const auto lines = [&](std::string_view text) {
        size_t count = 0;
        for (size_t at = server.log.find(text); at != std::string::npos; at = server.log.find(text, at + 1)) ++count;
        return count;
    };
    EXPECT_EQ(lines("BUG: Received PING from remote server\n"), 1u);
    // The link ends once more than a hundred have come in a row, pings or not.
    EXPECT_EQ(lines("BUG: ServerToServer received unexpected msg 99\n"), 101u);
}

/// A world that answers a topic again and again.
class RepeatingWorld : public FakeWorld {
public:
    void HandleMsg(NetMsg& message) override {
        if (message.type != MessageType::kWorldTopic) return FakeWorld::HandleMsg(message);
        for (int answer = 0; answer < 1000; ++answer) SendMsg(Answer(ValueTag::kString, 0, "again"));
    }
};

TEST(WorldLinks, AnswersThatNoRequestAwaitsAreMessagesOfNoUseOnALinkKeptOpen) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    test::LinkPort<RepeatingWorld> other;
    TestServer server;
    server.Start(R"(
/world/Topic(address)
	world.log << "answer [Export(address, null, 1)]"
)");
    server.SendWorldTopicMsg(StrFormat("127.0.0.1:%u?x", other.Port()));
    ASSERT_TRUE(server.RunUntilLogHas("answer again\n")) << server.log;
    const auto lines = [&](std::string_view text) {
        size_t count = 0;
        for (size_t at = server.log.find(text); at != std::string::npos; at = server.log.find(text, at + 1)) ++count;
        return count;
    };
    // The link ends once more than a hundred have come in a row.
    EXPECT_TRUE(test::RunLoopUntil([&] { return !HasWorldLinks(); }));
    EXPECT_EQ(lines("BUG: Double response in SRV2SRV_MSG\n"), 101u);
}

TEST(WorldLinks, OnlyTheKeysOfPlayersWhoAreLoggedInGoWithATopic) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    FakeWorld::answers = {Answer(ValueTag::kString, 0, "keys")};
    test::LinkPort<FakeWorld> other;
    TestServer server;
    server.Start(R"(
/world/Topic(address)
	var/list/mobs = list(new /mob)
	for(var/client/C) mobs += C.mob
	world.log << "answer [Export(address, null, 0, mobs)]"
)");
    test::StandInPlayer ada;
    ada.LogIn("Ada");
    server.SendWorldTopicMsg(StrFormat("127.0.0.1:%u?x", other.Port()));
    ASSERT_TRUE(server.RunUntilLogHas("answer keys\n")) << server.log;
    const std::vector<to_server::WorldTopic> topics = TopicsOf(other.NextLink());
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_TRUE(topics[0].flags.Has(to_server::TopicFlag::kHasKeys));
    EXPECT_THAT(topics[0].keys, ElementsAre("Ada"));
}

std::string MakeHostKey(std::string_view password) {
    KeyData key;
    key.keyId = 7;
    key.SetBody(AsBytes("host identity"));
    key.SetPassword(password, PwordCryptLevel::kPlain);
    return key.Encode();
}

TEST(HostKeys, OneThatCannotBeReadIsLoggedAndLeftOut) {
    TestServer server;
    server.Start("");
    const std::string key = MakeHostKey("secret");
    const std::optional<std::vector<uint8_t>> body = ReadHostKey("secret", key);
    ASSERT_TRUE(body);
    EXPECT_EQ(AsText(*body), "host identity");
    EXPECT_FALSE(ReadHostKey("", key) || ReadHostKey("secret", ""));
    EXPECT_EQ(server.log, "");
    EXPECT_FALSE(ReadHostKey("wrong", key));
    EXPECT_FALSE(ReadHostKey("secret", "not a key"));
    EXPECT_EQ(server.log, "Error: wrong password\nError: corrupt key text\n");
}

TEST(WorldLinks, AWorldThatCarriesItsHostsKeySendsItWithEachTopic) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    FakeWorld::answers = {Answer(ValueTag::kString, 0, "ok")};
    test::LinkPort<FakeWorld> other;
    TestServer server;
    server.Start(kAskingWorld);
    WorldSettings settings;
    settings.keyPassword = InternString("secret");
    settings.keyText = InternString(MakeHostKey("secret"));
    LoadHostKey(settings);
    server.SendWorldTopicMsg(StrFormat("127.0.0.1:%u?x", other.Port()));
    ASSERT_TRUE(server.RunUntilLogHas("answer ok\n")) << server.log;
    const test::RecordingLink& link = other.NextLink();
    const std::vector<to_server::WorldTopic> topics = TopicsOf(link);
    ASSERT_EQ(topics.size(), 1u);
    EXPECT_EQ(AsText(topics[0].certificate), "host identity");
}

TEST(WorldLinks, AWorldTooNewIsToldOfOnceAndItsAskersHearNull) {
    FakeWorld::helloResult = WorldHelloResult::kAnswererTooOld;
    test::LinkPort<FakeWorld> other;
    TestServer server;
    server.Start(kAskingWorld);
    for (int request = 0; request < 2; ++request) server.SendWorldTopicMsg(StrFormat("127.0.0.1:%u?x", other.Port()));
    ASSERT_TRUE(server.RunUntilLogHas("answer null\nanswer null\n"));
    EXPECT_EQ(server.log, "ORVAK Error: remote Tolvane is too far out of date\nanswer null\nanswer null\n");
}

/// A world that answers a topic only after it has been asked whether it is there `pingsBeforeAnswer` times, and
/// answers those questions only when `answersPings`.
class SlowWorld : public FakeWorld {
public:
    void HandleMsg(NetMsg& message) override {
        FakeWorld::HandleMsg(message);
        if (message.type != MessageType::kPing) return;
        if (answersPings) SendMsg(NetMsg(MessageType::kPong));
        if (++pings == pingsBeforeAnswer) SendMsg(Answer(ValueTag::kString, 0, "late"));
    }

    static inline bool answersPings = false;
    static inline int pingsBeforeAnswer = 0;
    int pings = 0;
};

TEST(WorldLinks, AWorldThatSaysNothingIsGivenUpAfterTwoSecondsAndOneThatAnswersIsWaitedFor) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    FakeWorld::answers = {};
    const struct {
        bool answersPings;
        int pingsBeforeAnswer;
        std::string heard;
    } cases[] = {
        {false, 0, "answer null\n"},
        // Once it has taken the link, nothing it is asked is answered, nor what waits behind it.
        {false, 0, "answer null\nanswer null\n"},
        {true, 8, "answer late\n"},
    };
    for (const auto& [answersPings, pingsBeforeAnswer, heard] : cases) {
        SlowWorld::answersPings = answersPings;
        SlowWorld::pingsBeforeAnswer = pingsBeforeAnswer;
        test::LinkPort<SlowWorld> other;
        TestServer server;
        server.Start(kAskingWorld);
        const auto started = std::chrono::steady_clock::now();
        const std::ptrdiff_t asks = std::ranges::count(heard, '\n');
        for (std::ptrdiff_t ask = 0; ask < asks; ++ask)
            server.SendWorldTopicMsg(StrFormat("127.0.0.1:%u?x", other.Port()));
        ASSERT_TRUE(server.RunUntilLogHas(heard)) << server.log;
        const auto waited = std::chrono::steady_clock::now() - started;
        if (answersPings) {
            EXPECT_EQ(server.log, heard);
            EXPECT_GE(waited, std::chrono::milliseconds(3500)) << "the answer came after eight pings";
        } else {
            EXPECT_THAT(server.log,
                        HasSubstr(StrFormat("The world at 127.0.0.1:%u has said nothing for 2 seconds: what "
                                            "was asked of it gets null\n",
                                            other.Port())));
            EXPECT_GE(waited, std::chrono::milliseconds(1500));
            EXPECT_LE(waited, std::chrono::milliseconds(3500));
        }
    }
}

/// A world that, asked "?first", asks back the world that asked it, at `askBackPort`, with "second", and answers
/// "first" only once that is answered; "?third" it answers at once. Every world that waits sends pings, and they are
/// answered, so a wait that never ends is not ended by silence.
class AskingBackWorld : public FakeWorld {
public:
    void HandleMsg(NetMsg& message) override {
        if (message.type == MessageType::kPing) return (void)SendMsg(NetMsg(MessageType::kPong));
        if (message.type != MessageType::kWorldTopic) return FakeWorld::HandleMsg(message);
        RecordingLink::HandleMsg(message);
        const std::optional<to_server::WorldTopic> topic = DecodeMessage<to_server::WorldTopic>(message.Body());
        ASSERT_TRUE(topic);
        if (topic->topic == "?third") return (void)SendMsg(Answer(ValueTag::kString, 0, "third"));
        asker = MakeLink<Asker>();
        asker->onMessage = [this](NetMsg& reply) { TakeAskersReply(reply); };
        asker->Connect(kLocalHostAddress, std::to_string(askBackPort));
    }

    static inline uint16_t askBackPort = 0;

private:
    static constexpr uint32_t kAskerKey = 0x5EC0;

    /// Greets the world it asks back as a world does.
    class Asker : public RecordingLink {
        void Connected() override {
            RecordingLink::Connected();
            SendMsg(EncodeWorldHello(kAskerKey, Draws(3)));
            scrambleKey = kAskerKey;
        }
        friend class AskingBackWorld;
    };

    void TakeAskersReply(NetMsg& reply) {
        if (reply.type == MessageType::kWorldHello) {
            const std::optional<WorldHelloAnswer> answer = DecodeWorldHelloAnswer(reply, kAskerKey);
            ASSERT_TRUE(answer);
            asker->scrambleKey = answer->linkKey;
            asker->SendMsg(EncodeMessage(to_server::WorldTopic{.topic = "second"}));
        } else if (reply.type == MessageType::kWorldTopic) {
            const std::optional<to_client::TopicAnswer> answer = DecodeMessage<to_client::TopicAnswer>(reply.Body());
            ASSERT_TRUE(answer);
            SendMsg(Answer(ValueTag::kString, 0, StrCat("first after ", answer->text)));
        }
    }

    LinkPtr<Asker> asker;
};

TEST(WorldLinks, ATopicThatAsksBackIsAnsweredThoughItsAnswerAsksAgainWhereTheFirstWaits) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    test::LinkPort<AskingBackWorld> other;
    TestServer server;
    const std::string address = StrFormat("127.0.0.1:%u", other.Port());
    server.Start(StrFormat(R"(
/world/Topic(T)
	if(T == "start")
		world.log << "answer [world.Export("%s?first")]"
	else if(T == "second")
		return "second after [world.Export("%s?third")]"
)",
                           address.c_str(), address.c_str()),
                 {}, "any");
    AskingBackWorld::askBackPort = static_cast<uint16_t>(server.GetServerPort());
    server.SendWorldTopicMsg("start");
    ASSERT_TRUE(server.RunUntilLogHas("answer ")) << server.log;
    EXPECT_EQ(server.log, "answer first after second after third\n");
}

TEST(WorldLinks, AWebServerThatTakesTheRequestAndSaysNothingIsGivenUpAfterHalfAMinute) {
    // The system takes the connection for it, and it reads nothing.
    uint16_t port = 0;
    const SocketId listener = SocketLib::Instance().OpenServerSocket(port, "127.0.0.1");
    TestServer server;
    server.Start(kAskingWorld);
    const auto started = std::chrono::steady_clock::now();
    server.SendWorldTopicMsg(StrFormat("http://127.0.0.1:%u/page", port));
    EXPECT_TRUE(server.RunUntilLogHas("answer null\n")) << server.log;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(29));
    EXPECT_EQ(server.log, StrFormat("The web server of http://127.0.0.1:%u/page has not sent the headers of its answer "
                                    "within 30 seconds: the export gets null\nanswer null\n",
                                    port));
    SocketLib::Instance().CloseSocket(listener);
}

TEST(WorldLinks, AWebServerThatSendsItsHeadersAPieceAtATimeIsGivenUpAfterHalfAMinute) {
    uint16_t port = 0;
    const SocketId listener = SocketLib::Instance().OpenServerSocket(port, "127.0.0.1");
    std::atomic<bool> stop = false;
    // Each header comes well within the silence that the fetch allows, and the headers never end.
    std::thread server([&] {
        const int link = accept(listener, nullptr, nullptr);
        std::string piece = "HTTP/1.1 200 OK\r\n";
        for (int header = 0; !stop && link >= 0; ++header) {
            if (write(link, piece.data(), piece.size()) < 0) break;
            piece = StrFormat("X-%d: a\r\n", header);
            for (int wait = 0; wait < 10 && !stop; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (link >= 0) close(link);
    });
    TestServer world;
    world.Start(kAskingWorld);
    const auto started = std::chrono::steady_clock::now();
    world.SendWorldTopicMsg(StrFormat("http://127.0.0.1:%u/page", port));
    EXPECT_TRUE(world.RunUntilLogHas("answer null\n")) << world.log;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(29));
    EXPECT_THAT(world.log, HasSubstr("has not sent the headers of its answer within 30 seconds"));
    stop = true;
    server.join();
    SocketLib::Instance().CloseSocket(listener);
}

TEST(WorldLinks, AWebServerThatSendsItsBodyAByteAtATimeIsGivenUpAfterAMinute) {
    uint16_t port = 0;
    const SocketId listener = SocketLib::Instance().OpenServerSocket(port, "127.0.0.1");
    std::atomic<bool> stop = false;
    // Each byte comes well within the silence that the fetch allows, and the body never ends.
    std::thread server([&] {
        int link = -1;
        while (!stop && (link = accept(listener, nullptr, nullptr)) < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        char request[4096];
        static_cast<void>(read(link, request, sizeof request));
        std::string piece = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nx";
        while (!stop && link >= 0) {
            if (write(link, piece.data(), piece.size()) < 0) break;
            piece = "x";
            for (int wait = 0; wait < 50 && !stop; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (link >= 0) close(link);
    });
    TestServer world;
    world.Start(kAskingWorld);
    const auto started = std::chrono::steady_clock::now();
    world.SendWorldTopicMsg(StrFormat("http://127.0.0.1:%u/page", port));
    // Longer than a test waits at a time.
    static_cast<void>(world.RunUntilLogHas("answer "));
    EXPECT_TRUE(world.RunUntilLogHas("answer null\n")) << world.log;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(59));
    EXPECT_THAT(world.log, HasSubstr("has not sent the whole of its answer within 60 seconds"));
    stop = true;
    server.join();
    SocketLib::Instance().CloseSocket(listener);
}

TEST(WorldLinks, AWorldThatIsGoneOrNoWorldAtAllGivesNull) {
    TestServer server;
    server.Start(kAskingWorld);
    server.SendWorldTopicMsg("127.0.0.1:1?x");
    server.SendWorldTopicMsg("ftp://127.0.0.1/x");
    ASSERT_TRUE(server.RunUntilLogHas("answer null\nanswer null\n"));
    EXPECT_THAT(server.log, HasSubstr("Invalid network address in transmission (ftp://127.0.0.1/x)\n"));
}

TEST(WorldLinks, AWorldNamedByItsHubPathIsFoundThroughTheHub) {
    FakeWorld::helloResult = WorldHelloResult::kAccepted;
    FakeWorld::answers = {Answer(ValueTag::kString, 0, "found")};
    test::LinkPort<FakeWorld> other;
    TestServer server;
    test::StandInHub hub;
    hub.PointSettingsHere();
    for (const char* path : {"Maker.World", "Maker.Moved"}) {
        hub.SetHubRecord(path, StrFormat("hubpath=%s;login=127.0.0.1%%3a%u", path, other.Port()));
    }
    // What this machine knows of a world may be stale: the hub is asked once it fails.
    ASSERT_TRUE(SetUserConfig("Maker.Moved", "127.0.0.1:1", ConfigSetEnum::kHosts));
    server.Start(kAskingWorld);
    server.SendWorldTopicMsg("Maker.World?x");
    server.SendWorldTopicMsg("Maker.Moved?x");
    server.SendWorldTopicMsg("Maker.Unknown?x");
    ASSERT_TRUE(server.RunUntilLogHas("answer null\n")) << server.log;
    ASSERT_TRUE(server.RunUntilLogHas("answer found\nanswer found\n")) << server.log;
    EXPECT_THAT(server.log, HasSubstr("No such hub entry.\n"));
    EXPECT_THAT(server.log, Not(HasSubstr("BUG")));
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubInfo), 3u);
    server.CloseServer();
    EndServerHubLink();
}

TEST(WorldLinks, AHubThatSaysNothingOrNeverAnswersIsGivenUpAsASilentWorldIsAndHoldsNoClose) {
    using std::chrono::milliseconds;
    const std::string silence =
        "The hub has said nothing for 2 seconds of where Someone.Somewhere is: what was asked of it gets null\n";
    const std::string tooLong =
        "The hub has not said within 20 seconds where Someone.Somewhere is: what was asked of it gets null\n";
    enum class Hub { kTakesTheLinkOnly, kGreetsThenWithholds, kChattersAndWithholds };
    const struct {
        Hub hub;
        std::string heard;
        milliseconds least;
        milliseconds most;
    } cases[] = {
        {Hub::kTakesTheLinkOnly, silence, milliseconds(1500), milliseconds(3500)},
        {Hub::kGreetsThenWithholds, silence, milliseconds(1500), milliseconds(3500)},
        {Hub::kChattersAndWithholds, tooLong, milliseconds(19000), milliseconds(22000)},
    };
    for (const auto& [hub, heard, least, most] : cases) {
        // The system takes the connection for the silent one, and it reads nothing.
        uint16_t silentPort = 0;
        const SocketId silentHub = SocketLib::Instance().OpenServerSocket(silentPort, kLocalHostAddress);
        TestServer server;
        test::StandInHub standIn;
        standIn.Withhold(HubMsg::kHubInfo);
        test::PointHubSettingsAt(hub == Hub::kTakesTheLinkOnly ? silentPort : standIn.Port());
        server.Start(kAskingWorld);
        auto started = std::chrono::steady_clock::now();
        auto lastWord = started;
        server.SendWorldTopicMsg("Someone.Somewhere?ping");
        ASSERT_TRUE(test::PumpUntil([&] {
            const auto now = std::chrono::steady_clock::now();
            if (hub == Hub::kChattersAndWithholds && now - lastWord > milliseconds(500)) {
                standIn.SendToSession(-1, EncodeHubMessage(from_hub::StatusInterval{5}), /*scrambled=*/true);
                lastWord = now;
            }
            return server.log.find("answer null\n") != std::string::npos;
        })) << server.log;
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, least);
        EXPECT_LE(waited, most);
        EXPECT_EQ(server.log, heard + "answer null\n");

        // A link that still asks the hub when the world closes holds the close no longer than a second. (After the
        // twenty seconds the hub link itself starts again, and what it was asked gets null at once.)
        if (hub != Hub::kChattersAndWithholds) {
            server.SendWorldTopicMsg("Someone.Somewhere?ping");
            ASSERT_TRUE(test::PumpUntil([] { return HasWorldLinks(); })) << server.log;
            started = std::chrono::steady_clock::now();
            server.CloseServer();
            ASSERT_TRUE(test::PumpUntil([] { return !HasWorldLinks(); }));
            EXPECT_LE(std::chrono::steady_clock::now() - started, milliseconds(1500));
        }
        EndServerHubLink();
        SocketLib::Instance().CloseSocket(silentHub);
    }
}

TEST(WorldLinks, TheAnsweringWorldRefusesACallerTooOldAndTellsTheHostOfOthersButNotAsItsOwnProgram) {
    TestServer server;
    server.Start(kAskingWorld, {}, "any");
    for (const uint32_t version : {515u, 200u}) {
        test::RecordingLink caller;
        // As a world's link leaves, from the host's own user on 127.0.0.1.
        caller.SetSource(platform::Source::kSystemsChoice);
        caller.Connect("127.0.0.1", std::to_string(server.GetServerPort()));
        ASSERT_TRUE(test::PumpUntil([&] { return caller.IsConnected(); }));
        NetMsg hello = EncodeWorldHello(0x1234, Draws(2));
        hello.MutableBody()[0] = static_cast<uint8_t>(version);
        hello.MutableBody()[1] = static_cast<uint8_t>(version >> 8);
        caller.SendMsg(hello);
        caller.scrambleKey = 0x1234;
        ASSERT_TRUE(test::PumpUntil([&] { return !caller.messages.empty(); }));
        const NetMsg answer(MessageType::kWorldHello, AsBytes(caller.messages[0].second));
        const std::optional<WorldHelloAnswer> decoded = DecodeWorldHelloAnswer(answer, 0x1234);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->result, version == 515 ? WorldHelloResult::kAccepted : WorldHelloResult::kCallerTooOld);
        ForEachClient([](const ServerClient& client) {
            EXPECT_TRUE(client.kindBits.Has(ConnectionKind::kWorldLink));
            EXPECT_TRUE(client.ofHostsUser);
            EXPECT_FALSE(IsHostsOwnProgram(client));
        });
        if (version != 515) {
            EXPECT_TRUE(test::PumpUntil([&] { return caller.IsClosed(); }));
        }
    }
    const std::pair opened{UserEvent::kWorldLinkOpened, std::string("127.0.0.1")};
    EXPECT_EQ(std::ranges::count(server.events, opened), 1);
}

/// Launches nothing, but notes what it was asked to launch.
class LaunchingServer : public TestServer {
public:
    std::optional<uint32_t> StartServerProcess_SIO(std::string_view worldFile, std::string_view port,
                                                   std::span<const std::string> arguments,
                                                   std::span<const std::string> environment) override {
        launches.push_back({std::string(worldFile),
                            std::string(port),
                            {arguments.begin(), arguments.end()},
                            {environment.begin(), environment.end()}});
        return static_cast<uint32_t>(launches.size());
    }
    void CancelShellCommand_SIO(uint32_t processId) override { stopped.push_back(processId); }

    struct Launch {
        std::string worldFile;
        std::string port;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    };
    std::vector<Launch> launches;
    std::vector<uint32_t> stopped;
};

constexpr char kStartingWorld[] = R"(
/world/Topic(options)
	var/list/a = splittext(options, "&")
	try
		switch(a.len)
			if(1) world.log << "address [startup(a[1])]"
			if(2) world.log << "address [startup(a[1], a[2])]"
			if(3) world.log << "address [startup(a[1], a[2], a[3])]"
			if(4) world.log << "address [startup(a[1], a[2], a[3], a[4])]"
			if(5) world.log << "address [startup(a[1], a[2], a[3], a[4], a[5])]"
	catch(var/exception/error)
		world.log << error.name
)";

TEST(ChildWorlds, TakeNoMoreTrustNorPortsNorReachThanTheirParent) {
    const std::vector<std::string> safe = {"-safe"};
    const std::vector<std::string> safeOnLoopback = {"-safe", "-ip 127.0.0.1"};
    const struct {
        std::vector<std::string> parent;
        std::string given;  ///< As parameters: the world file, the port and the options in order.
        std::vector<std::string> arguments;
    } cases[] = {
        {safe, "game&-trusted", {"-safe", "-nowebclient"}},
        {safe, "game&-ultrasafe&-trusted", {"-safe", "-nowebclient"}},
        {safe, "game&4000&-trusted&-ultrasafe", {"-ultrasafe", "-nowebclient"}},
        {safe, "game&-cd&files&-log&child.log", {"-safe", "-cd", "files", "-log", "child.log", "-nowebclient"}},
        {{"-trusted"}, "game&-trusted&-ports&1-9", {"-trusted", "-ports", "1-9"}},
        {{"-trusted"}, "game&-ip 0.0.0.0&-webclient", {"-ip 0.0.0.0", "-webclient"}},
        // It listens only where the parent does, and takes browsers only when the parent takes them.
        {safeOnLoopback, "game&-ip 0.0.0.0&-webclient", {"-safe", "-ip", "127.0.0.1", "-nowebclient"}},
        {safeOnLoopback, "game", {"-safe", "-ip", "127.0.0.1", "-nowebclient"}},
        {{"-safe", "-ip 127.0.0.1", "-webclient"},
         "game&-webclient&-ip&0.0.0.0",
         {"-safe", "-webclient", "-ip", "127.0.0.1"}},
        {{"-safe", "-webclient"}, "game&-nowebclient", {"-safe", "-nowebclient"}},
        // A parent on every address leaves the child's address to its world.
        {safe, "game&-ip&127.0.0.1", {"-safe", "-ip", "127.0.0.1", "-nowebclient"}},
        // A value is read as the child reads it, and the launcher's own options are the launcher's.
        {safe, "game&-params&-ip&-speed 50", {"-safe", "-params", "-ip", "-speed", "50", "-nowebclient"}},
        {safe, "game&-master&9&-slave 7", {"-safe", "-nowebclient"}},
        {safe, "game&-params", {"-safe", "-params", "", "-nowebclient"}},
    };
    for (const auto& [parent, given, arguments] : cases) {
        ForgetChildLaunches();
        LaunchingServer server;
        server.Start(kStartingWorld, parent, "any");
        server.SendWorldTopicMsg(given);
        ASSERT_EQ(server.launches.size(), 1u) << given << server.log;
        const LaunchingServer::Launch& launch = server.launches[0];
        EXPECT_EQ(launch.worldFile, server.folder.Path("game/game.qxb")) << given;
        EXPECT_EQ(launch.port, given.find("4000") != std::string::npos ? "4000" : "0") << given;
        std::vector<std::string> expected = arguments;
        expected.insert(expected.end(), {"-master", std::to_string(server.GetServerPort()), "-slave"});
        ASSERT_GE(launch.arguments.size(), expected.size() + 1) << given;
        EXPECT_EQ(std::vector(launch.arguments.begin(), launch.arguments.end() - 1), expected) << given;
    }
}

TEST(ChildWorlds, AParentWithLimitedPortsHandsOnItsOwnInPlaceOfTheScripts) {
    ForgetChildLaunches();
    LaunchingServer server;
    // The world takes the first port of the range that is free.
    server.Start(kStartingWorld, {"-safe", "-ports 5000-5010"}, "any");
    ASSERT_NE(server.GetServerPort(), 0) << server.log;
    server.SendWorldTopicMsg("game&-ports&1-65535");
    ASSERT_EQ(server.launches.size(), 1u) << server.log;
    EXPECT_THAT(server.launches[0].arguments,
                ElementsAre("-safe", "-nowebclient", "-ports", "5000-5010", "-master",
                            std::to_string(server.GetServerPort()), "-slave", testing::_));
}

TEST(ChildWorlds, AProcThatStopsWaitingForItsChildsReportStopsTheChild) {
    ForgetChildLaunches();
    LaunchingServer server;
    server.Start(R"(
var/datum/starter/starter
/datum/starter/proc/Start()
	world.log << "address [startup("game")]"
/world/Topic(topic)
	if(topic == "start")
		starter = new
		spawn() starter.Start()
	else
		del starter
		world.log << "stopped"
)",
                 {"-trusted"}, "any");
    server.SendWorldTopicMsg("start");
    ASSERT_TRUE(test::PumpUntil([&] { return !server.launches.empty(); })) << server.log;
    EXPECT_TRUE(server.stopped.empty());
    server.SendWorldTopicMsg("stop");
    ASSERT_TRUE(server.RunUntilLogHas("stopped")) << server.log;
    EXPECT_THAT(server.stopped, ElementsAre(1u));
    // The child is forgotten, so a late report finds nobody.
    StartupReturn("10.0.0.1:4001", std::stoul(server.launches[0].arguments.back()));
    EXPECT_THAT(server.log, HasSubstr("Failed to find slave record"));
    EXPECT_THAT(server.log, testing::Not(HasSubstr("address")));
}

TEST(ChildWorlds, AChildThatHasNotReportedWithinHalfAMinuteIsStoppedAndItsProcHearsNull) {
    // Its child runs on, and says nothing.
    struct SilentChildServer : LaunchingServer {
        CommandStatus PollShellCommand_SIO(uint32_t) override { return {.finished = false}; }
    };
    ForgetChildLaunches();
    SilentChildServer server;
    server.Start(kStartingWorld, {"-trusted"}, "any");
    server.SendWorldTopicMsg("game");
    ASSERT_EQ(server.launches.size(), 1u) << server.log;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::PumpUntil([&] { return !server.stopped.empty(); })) << server.log;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(29));
    EXPECT_THAT(server.stopped, ElementsAre(1u));
    ASSERT_TRUE(server.RunUntilLogHas("address \n")) << server.log;
    EXPECT_EQ(server.log,
              "startup: the world started as process 1 has not reported within 30 seconds, and was "
              "stopped\naddress \n");
}

TEST(ChildWorlds, ARefusedPathOrAMissingFileLaunchesNothing) {
    ForgetChildLaunches();
    LaunchingServer server;
    server.Start(kStartingWorld, {"-safe"}, "any");
    server.SendWorldTopicMsg("game&-home&../../elsewhere");
    server.SendWorldTopicMsg("missing");
    EXPECT_TRUE(server.launches.empty());
    EXPECT_THAT(server.log, HasSubstr("Safety violation"));
    EXPECT_THAT(server.log, HasSubstr("address \n"));
}

TEST(ChildWorlds, AParentThatIsNotTrustedHandsOnNoOptionThatTheChildWouldNotKnow) {
    ForgetChildLaunches();
    LaunchingServer server;
    server.Start(kStartingWorld, {"-safe"}, "any");
    for (const char* given : {"game&-everywhere", "game&-once now"}) {
        server.SendWorldTopicMsg(given);
        EXPECT_TRUE(server.launches.empty()) << given;
    }
    EXPECT_THAT(server.log, HasSubstr("was not started: '-everywhere' is no option of a world's\naddress \n"));
    EXPECT_THAT(server.log, HasSubstr("was not started: '-once now' is no option of a world's\naddress \n"));
}

TEST(ChildWorlds, SixLaunchesPassWithinTheWindowAndTheSeventhIsRefused) {
    ForgetChildLaunches();
    LaunchingServer server;
    server.Start(kStartingWorld, {"-trusted"}, "any");
    for (int launch = 0; launch < 7; ++launch) server.SendWorldTopicMsg("game");
    EXPECT_EQ(server.launches.size(), 6u);
    // Each waits under a key of its own, and hears its own child's address.
    std::vector<std::string> keys;
    for (const LaunchingServer::Launch& launch : server.launches) keys.push_back(launch.arguments.back());
    std::ranges::sort(keys);
    EXPECT_EQ(std::ranges::unique(keys).begin(), keys.end());
    StartupReturn("10.0.0.1:4001", std::stoul(server.launches[1].arguments.back()));
    StartupReturn("10.0.0.1:4002", 999);
    ASSERT_TRUE(server.RunUntilLogHas("address 10.0.0.1:4001\n"));
    EXPECT_THAT(server.log, HasSubstr("Failed to find slave record in StartupReturn(10.0.0.1:4002,999)\n"));
}

TEST(ChildWorlds, AReportNamesTheTextThenThePortThenTheKey) {
    const Message report = EncodeMessage(to_server::SlaveReport{.text = "c", .port = 0x1234, .slaveKey = 0x56789ABC});
    EXPECT_EQ(report.type, MessageType::kProbe);
    EXPECT_THAT(report.body, ElementsAre('c', 0, 0x34, 0x12, 0, 0, 0xBC, 0x9A, 0x78, 0x56));
    // The parent's answer is its port alone; a child that hears less keeps the address it has.
    const std::optional answer = DecodeMessage<to_client::MasterPortAnswer>(std::vector<uint8_t>{0x88, 0x13, 0, 0});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->port, 5000u);
    EXPECT_FALSE(DecodeMessage<to_client::MasterPortAnswer>(std::vector<uint8_t>{0x88, 0x13}));
}

TEST(ChildWorlds, ReportOnlyFromThisMachine) {
    for (const char* address : {"127.0.0.1", "127.0.1.1", "::1"}) EXPECT_TRUE(IsLocalAddress(address)) << address;
    for (const char* address : {"10.0.0.1", "", "128.0.0.1"}) EXPECT_FALSE(IsLocalAddress(address)) << address;
}

/// The secret that a launch handed over in the child's environment.
ChildWorldSecret SecretOf(const LaunchingServer::Launch& launch) {
    const std::string prefix = StrCat(ChildWorldSecret::kVariable, "=");
    EXPECT_EQ(launch.environment.size(), 1u);
    const std::string& entry = launch.environment.at(0);
    EXPECT_TRUE(entry.starts_with(prefix)) << entry;
    // Every user of the machine can read a command line.
    for (const std::string& argument : launch.arguments)
        EXPECT_EQ(argument.find(entry.substr(prefix.size())), std::string::npos);
    return ChildWorldSecret::FromText(entry.substr(prefix.size())).value();
}

/// Sends a report to the world's port, or to the listener that the world opened for reports, as a child would.
std::string Report(uint32_t port, const to_server::SlaveReport& report) {
    test::RecordingLink child;
    child.Connect("127.0.0.1", std::to_string(port));
    EXPECT_TRUE(test::PumpUntil([&] { return child.IsConnected(); }));
    child.SendMsg(EncodeMessage(report));
    EXPECT_TRUE(test::PumpUntil([&] { return child.IsClosed(); }));
    return child.messages.empty() ? "" : "answered";
}

TEST(ChildWorlds, OnlyTheChildThatWasStartedTakesItsPlace) {
    // A second program of this machine claims the child's place, by either way that a report comes in.
    enum class Guess { kNumberOnCommandLine, kZero, kChildsNumberForAnotherPort };
    for (const bool hasPort : {true, false}) {
        for (const Guess guess : {Guess::kNumberOnCommandLine, Guess::kZero, Guess::kChildsNumberForAnotherPort}) {
            const std::string row = StrFormat("port %d, guess %d", hasPort, static_cast<int>(guess));
            ForgetChildLaunches();
            LaunchingServer server;
            server.Start(kStartingWorld, {"-trusted"}, hasPort ? "any" : "");
            server.SendWorldTopicMsg("game");
            ASSERT_EQ(server.launches.size(), 1u) << row << server.log;
            const std::vector<std::string>& arguments = server.launches[0].arguments;
            const uint32_t reportPort = std::stoul(arguments.at(arguments.size() - 3));
            const uint32_t number = std::stoul(arguments.back());
            const ChildWorldSecret secret = SecretOf(server.launches[0]);
            const uint32_t claimed = guess == Guess::kNumberOnCommandLine ? number
                                     : guess == Guess::kZero              ? 0
                                                                          : secret.ReportWord(4001);

            EXPECT_EQ(Report(reportPort, {.text = "", .port = 4002, .slaveKey = claimed}), "") << row;
            // The child could never be heard now: it is stopped, and its proc hears null.
            ASSERT_TRUE(server.RunUntilLogHas("address \n")) << row << server.log;
            EXPECT_EQ(
                server.log,
                "Tolvane: a report from 127.0.0.2 names no world that this one started; no further report will be "
                "heard\naddress \n")
                << row;
            EXPECT_THAT(server.stopped, ElementsAre(1u)) << row;
            // Not even the right number is heard from this machine now, from whichever of its addresses.
            static_cast<void>(Report(reportPort, {.text = "", .port = 4002, .slaveKey = secret.ReportWord(4002)}));
            EXPECT_FALSE(ReportSlaveAddress({.address = "127.0.0.2", .isThisUser = true},
                                            {.text = "", .port = 4002, .slaveKey = secret.ReportWord(4002)}));
            // Nor is another child started that could not be, and the log says why.
            server.SendWorldTopicMsg("game");
            EXPECT_EQ(server.launches.size(), 1u) << row;
            EXPECT_THAT(server.log, testing::EndsWith(StrCat("heard\naddress \nstartup: ", server.launches[0].worldFile,
                                                             " was not started: no report is heard any more, since a "
                                                             "false one came\naddress \n")))
                << row;
        }
    }
    for (const bool hasPort : {true, false}) {
        ForgetChildLaunches();
        LaunchingServer server;
        server.Start(kStartingWorld, {"-trusted"}, hasPort ? "any" : "");
        server.SendWorldTopicMsg("game");
        ASSERT_EQ(server.launches.size(), 1u) << server.log;
        const std::vector<std::string>& arguments = server.launches[0].arguments;
        const uint32_t reportPort = std::stoul(arguments.at(arguments.size() - 3));
        const ChildWorldSecret secret = SecretOf(server.launches[0]);
        // A listener opened for reports answers with the world's port; the world's own port does not answer.
        EXPECT_EQ(Report(reportPort, {.text = "", .port = 4001, .slaveKey = secret.ReportWord(4001)}),
                  hasPort ? "" : "answered");
        ASSERT_TRUE(server.RunUntilLogHas(":4001\n")) << server.log;
        EXPECT_THAT(server.log, testing::StartsWith("address ")) << server.log;
    }
}

/// The report as a program writes it on its socket.
std::string FramedReport(const to_server::SlaveReport& report) {
    const NetMsg message = EncodeMessage(report);
    ByteQueue out;
    AppendFrame(out, message.type, message.Body());
    return std::string(AsText(out.Bytes()));
}

/// Who else there is on every machine.
constexpr uid_t kOtherUser = 65534;

TEST(ChildWorlds, AReportOfAnotherUserIsNotHeardAndClosesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "only a process that may act as any user can make another user's socket";
    for (const bool hasPort : {true, false}) {
        ForgetChildLaunches();
        LaunchingServer server;
        server.Start(kStartingWorld, {"-trusted"}, hasPort ? "any" : "");
        server.SendWorldTopicMsg("game");
        ASSERT_EQ(server.launches.size(), 1u) << server.log;
        const std::vector<std::string>& arguments = server.launches[0].arguments;
        const auto reportPort = static_cast<uint16_t>(std::stoul(arguments.at(arguments.size() - 3)));
        const ChildWorldSecret secret = SecretOf(server.launches[0]);
        // Neither a guess nor, had the other user learnt it somehow, the child's own word.
        for (const uint32_t claimed : {0u, secret.ReportWord(4001)}) {
            test::WirePeer stranger = test::WirePeer::OfUser(reportPort, kOtherUser);
            stranger.Send(FramedReport({.text = "", .port = 4001, .slaveKey = claimed}));
            EXPECT_EQ(stranger.ReceiveToEnd(), "") << hasPort;
        }
        EXPECT_EQ(server.log,
                  "Tolvane: a report from 127.0.0.1 came from a program of another user, and was not heard\n")
            << hasPort;
        EXPECT_TRUE(server.stopped.empty()) << hasPort;
        // The child itself is heard still.
        EXPECT_EQ(Report(reportPort, {.text = "", .port = 4001, .slaveKey = secret.ReportWord(4001)}),
                  hasPort ? "" : "answered");
        ASSERT_TRUE(server.RunUntilLogHas(":4001\n")) << server.log;
    }
}

constexpr char kChildWorld[] = R"(
/world/Topic(topic, address, master)
	world.log << "[topic] [address] [master ? "master" : "stranger"]"
	return 1
)";

/// A program that greets a world as another world does, with `proof` in place of the filler, and asks it a topic
/// under `port`. Gives whether the world answered.
bool AskTopic(uint32_t worldPort, std::optional<MasterProof> proof, uint32_t linkKey, uint32_t port,
              std::string_view topic) {
    test::RecordingLink caller;
    caller.SetSource(platform::Source::kSystemsChoice);
    caller.Connect("127.0.0.1", std::to_string(worldPort));
    if (!test::PumpUntil([&] { return caller.IsConnected(); })) return false;
    caller.SendMsg(EncodeWorldHello(linkKey, Draws(3), proof));
    caller.scrambleKey = linkKey;
    if (!test::PumpUntil([&] { return !caller.messages.empty() || caller.IsClosed(); })) return false;
    if (caller.messages.empty()) return false;
    const NetMsg answer(MessageType::kWorldHello, AsBytes(caller.messages[0].second));
    const std::optional<WorldHelloAnswer> decoded = DecodeWorldHelloAnswer(answer, linkKey);
    if (!decoded) return false;
    caller.scrambleKey = decoded->linkKey;
    caller.SendMsg(EncodeMessage(to_server::WorldTopic{.port = port, .topic = topic}));
    return test::PumpUntil([&] { return caller.messages.size() > 1 || caller.IsClosed(); }) &&
           caller.messages.size() > 1;
}

TEST(ChildWorlds, OnlyTheWorldThatStartedOneSpeaksAsItsMaster) {
    const ChildWorldSecret secret = ChildWorldSecret::Draw().value();
    const std::string entry = secret.EnvironmentEntry();
    const std::string variable(ChildWorldSecret::kVariable);
    ASSERT_TRUE(platform::SetVariable(variable, entry.substr(variable.size() + 1)));
    test::LinkPort<> master;
    TestServer child;
    child.Start(kChildWorld, {"-ip 127.0.0.1", StrFormat("-master %u", master.Port()), "-slave 0"}, "any");
    const uint32_t port = child.GetServerPort();
    // Neither the world's code nor a program that it starts finds the secret in its environment.
    EXPECT_FALSE(platform::GetVariable(variable));
    test::RecordingLink& reported = master.NextLink();
    ASSERT_TRUE(test::PumpUntil([&] { return !reported.messages.empty(); }));
    const auto report = DecodeMessage<to_server::SlaveReport>(AsBytes(reported.messages.front().second));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->slaveKey, secret.ReportWord(port)) << "not the number on the command line";

    // A second program of this machine names the master's port, with filler or with a proof made up or meant for
    // another key or another port.
    const uint32_t key = 0x5EC0DE;
    const std::optional<MasterProof> claims[] = {
        std::nullopt,
        MasterProof{1, 2, 3, 4},
        secret.ProofOfMaster(key + 1, port),
        secret.ProofOfMaster(key, port + 1),
    };
    const std::string_view topics[] = {"ping", "_proxy=Tolvane.forward&origin_addr=10.9.8.7:4242&origin_query=hi",
                                       "Del"};
    for (const std::optional<MasterProof>& claim : claims) {
        for (const std::string_view topic : topics) {
            ASSERT_TRUE(AskTopic(port, claim, key, master.Port(), topic)) << topic << child.log;
        }
    }
    EXPECT_FALSE(child.GetShutdownServer());
    const std::string asker = StrFormat("127.0.0.1:%u", master.Port());
    EXPECT_THAT(child.log, testing::Not(HasSubstr("master\n")));
    EXPECT_THAT(child.log, testing::Not(HasSubstr("hi 10.9.8.7")));
    EXPECT_THAT(child.log, HasSubstr(StrCat("Del ", asker, " stranger\n")));
    // Told once for each link.
    const std::string told = StrCat("World topic from ", asker,
                                    " names the master's address, but its link did not prove to be the master's\n");
    size_t times = 0;
    for (size_t at = child.log.find(told); at != std::string::npos; at = child.log.find(told, at + 1)) ++times;
    EXPECT_EQ(times, std::size(claims) * std::size(topics));

    // The master itself.
    child.log.clear();
    ASSERT_TRUE(AskTopic(port, secret.ProofOfMaster(key, port), key, master.Port(), "status"));
    ASSERT_TRUE(AskTopic(port, secret.ProofOfMaster(key, port), key, master.Port(), topics[1]));
    EXPECT_EQ(child.log, StrCat("status ", asker, " master\nhi 10.9.8.7:4242 stranger\n"));
    static_cast<void>(AskTopic(port, secret.ProofOfMaster(key, port), key, master.Port(), "Del"));
    EXPECT_TRUE(test::PumpUntil([&] { return child.GetShutdownServer(); })) << child.log;
}

}  // namespace
}  // namespace orvak::server
