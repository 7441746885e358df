#include <gmock/gmock.h>

#include <random>

#include "net/protocol/handshake.h"
#include "net/protocol/sound_message.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"

namespace orvak {
namespace {

using namespace testing;

TEST(Messages, ACommandHasItsLayoutInBothWidthsAndFailsWhenCutShort) {
    const to_server::Command command{
        .verb = 0x102,
        .source = {ObjectCodeKind::kMob, 3},
        .arguments = {{.kind = ArgumentKind::kName, .text = "a", .nameTypes = 4, .nameVerb = 5}}};
    EXPECT_THAT(EncodeMessage(command).body, ElementsAre(2, 0, 2, 1, 2, 3, 0, 0, 0, 1, 3, 4, 0, 5, 0, 'a', 0));

    constexpr WireFormat kWide{.wideVerbIds = true};
    const Message wide = EncodeMessage(command, kWide);
    EXPECT_EQ(DecodeMessage<to_server::Command>(wide.body, kWide).value().arguments.at(0).text, "a");
    for (size_t length = 0; length < wide.body.size(); ++length) {
        EXPECT_FALSE(DecodeMessage<to_server::Command>(ByteView(wide.body).first(length), kWide));
    }
}

TEST(Messages, APictureCannotClaimMoreBytesThanItHas) {
    Message message = EncodeMessage(to_server::Rendered{.picture = AsBytes("png")});
    EXPECT_EQ(AsText(DecodeMessage<to_server::Rendered>(message.body).value().picture), "png");
    message.body.pop_back();
    EXPECT_FALSE(DecodeMessage<to_server::Rendered>(message.body));
}

TEST(Messages, LongFlagsReplaceTheFlagByte) {
    Sound sound;
    sound.file = 1;
    sound.channel = 300;
    sound.pitch = 2;
    sound.flags = SoundFlag::kPitch;
    EXPECT_THAT(EncodeSound(sound).body,
                ElementsAre(1, 0, 0, 0, 0, 0, 46, 255, 0, 0x90, 1, 0, 0, 44, 1, 0, 0, 0, 0x40));

    const to_client::VerbDefinition verb{.verb = 1, .exists = true, .flags = ProcFlag::kInstant, .invisibility = 9};
    const auto read = DecodeMessage<to_client::VerbDefinition>(EncodeMessage(verb).body).value();
    EXPECT_EQ(std::tuple(read.flags, read.invisibility), std::tuple(verb.flags, 9));
}

TEST(Handshake, BothSidesArriveAtTheSameKey) {
    std::mt19937 random(1);
    for (const uint32_t key : {1u, 0x7FFFFFFFu}) {
        Hello hello{.firstSequence = 9, .timezone = 1.5f};
        hello.SetLinkKey(key);
        const Hello heard = DecodeHello(EncodeHello(hello).body, true).value();
        EXPECT_EQ(std::tuple(heard.LinkKey(), heard.firstSequence, heard.timezone), std::tuple(key, 9, 1.5f));

        const Message reply = EncodeHelloReply({.format = {true}, .keyAddend = 77}, heard,
                                               [&] { return static_cast<uint32_t>(random()); });
        EXPECT_EQ(DecodeHelloReply(reply.body).value().keyAddend, 77);
        EXPECT_TRUE(DecodeHelloReply(reply.body)->format.wideVerbIds);
        EXPECT_TRUE(DecodeHelloReply(reply.body)->format.wideRecordIds);
        const Message shortIds = EncodeHelloReply({.format = {.wideRecordIds = false}}, heard,
                                                  [&] { return static_cast<uint32_t>(random()); });
        EXPECT_FALSE(DecodeHelloReply(shortIds.body)->format.wideRecordIds);
    }
}

TEST(Handshake, ALoginsTrailerIsFoundFromItsEndAndBounded) {
    for (const KeyLogin& login :
         {KeyLogin{}, KeyLogin{.computerId = {{1}}}, KeyLogin{.computerId = {{1}}, .guestCheck = 5}}) {
        KeyLogin sent = login;
        sent.identity = AsBytes("who");
        Message message = EncodeKeyLogin(sent);
        const KeyLogin read = DecodeKeyLogin(message.body).value();
        EXPECT_EQ(AsText(read.identity), "who");
        EXPECT_EQ(std::tuple(read.computerId, read.guestCheck), std::tuple(login.computerId, login.guestCheck));

        message.body[message.body.size() - 6] = 200;
        EXPECT_FALSE(DecodeKeyLogin(message.body));
    }
}

}  // namespace
}  // namespace orvak
