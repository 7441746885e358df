/*
 * Takes the key file through its changes by typing at the client's prompts and by calling the
 * front end directly, then checks the file, the prompt state and what others are told. A key is
 * opened by name and unlocked by password, and the prompt state shows which of the two is wanted
 * next. Some tests add a listener in the place of the local pager and compare whole frames from
 * the wire.
 */
#include <gmock/gmock.h>

#include <sys/stat.h>

#include "client/front_end.h"
#include "client_fixture.h"
#include "net/links/frame_format.h"
#include "net/links/socket_lib.h"
#include "net/pager_proxy/proxy_messages.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"

// The key file as the client keeps it: listed, opened, unlocked, given a new password and emptied of keys.

namespace orvak::test {
namespace {

using client::PromptState;
using testing::ElementsAre;
using testing::HasSubstr;

// Gives 0 when the file cannot be looked at, which differs from the 0600 that the tests want, so a
// missing file fails the check.
mode_t KeyFileMode() {
    struct stat info {};
    if (stat(GetKeyFile(kKeyFileName).c_str(), &info) != 0) return 0;
    // The mode also holds the kind of file; the mask leaves the permission bits, so 0100600
    // becomes 0600.
    return info.st_mode & 0777;
}

TEST_F(ClientTest, KeysAreListedOpenedGivenANewPasswordAndDeleted) {
    AddKey("Ada", "first");
    AddKey("Bo", "other");
    std::string names[4];
    ASSERT_EQ(front.GetKeyList(names), 2);
    EXPECT_THAT(std::vector(names, names + 2), ElementsAre("Ada", "Bo"));
    // The result is the key's place in the list, counted from 0, and the name is matched without
    // regard to case.
    EXPECT_EQ(front.KeyIsInstalled("ada"), 0);
    EXPECT_EQ(front.KeyIsInstalled("Nobody"), client::KeyList::kNoKey);

    // The password changes at the console: an empty password line, the old one, and the new one twice.
    front.ParseUserCommand("Ada");
    EXPECT_EQ(front.State(), PromptState::kPassword);
    front.ParseUserCommand("");
    EXPECT_EQ(front.State(), PromptState::kOldPassword);
    front.ParseUserCommand("first");
    EXPECT_EQ(front.State(), PromptState::kNewPassword);
    front.ParseUserCommand("second");
    // A second entry that differs throws both away, so the new password has to be typed twice
    // again below.
    front.ParseUserCommand("typo");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("New passwords do not match; try again.\n"));
    front.ParseUserCommand("second");
    front.ParseUserCommand("second");
    EXPECT_EQ(front.State(), PromptState::kAddress);
    front.Logout(false);

    // The file must have been rewritten with the new password, so the old one no longer opens the
    // key.
    EXPECT_FALSE(front.GenKeyLoginCommand("Ada", "first", PwordCryptLevel::kPlain));
    EXPECT_TRUE(front.GenKeyLoginCommand("Ada", "second", PwordCryptLevel::kPlain));
    // The file holds keys, so it stays readable and writable for its owner alone, after a rewrite
    // as well as after the deletion below.
    EXPECT_EQ(KeyFileMode(), 0600u);

    EXPECT_EQ(front.DeleteKey("Bo"), 1);
    EXPECT_EQ(front.GetKeyList(names), 1);
    EXPECT_EQ(front.KeyIsInstalled("Bo"), client::KeyList::kNoKey);
    EXPECT_EQ(KeyFileMode(), 0600u);
}

TEST_F(ClientTest, AnEmptyNewPasswordAbortsTheChange) {
    AddKey("Ada", "first");
    // The lines are the key's name, an empty password to ask for a change, the old password, and
    // an empty new one, which leads back to the password prompt.
    for (const std::string_view line : {"Ada", "", "first", ""}) front.ParseUserCommand(line);
    EXPECT_EQ(front.State(), PromptState::kPassword);
    EXPECT_THAT(front.ConsoleText(), HasSubstr("aborting change\n"));
}

TEST_F(ClientTest, TheGuestKeyIsAddedOnceAndFoundAfterwards) {
    front.GuestLogin();
    // Keeps the file's bytes after the first login; if the second login added the key again, or
    // rewrote it differently, they would not match.
    const std::optional<std::string> once = ReadWholeFile(GetKeyFile(kKeyFileName));
    front.Logout(false);
    front.GuestLogin();
    EXPECT_EQ(ReadWholeFile(GetKeyFile(kKeyFileName)), once);
    EXPECT_EQ(front.State(), PromptState::kAddress);
    EXPECT_TRUE(front.IsGuest());
    EXPECT_EQ(KeyFileMode(), 0600u);
}

// Builds the bytes of a message as they stand on the link, so a test can look for a whole frame in
// what the peer received.
std::string Framed(const NetMsg& message) {
    ByteQueue out;
    AppendFrame(out, message.type, message.Body());
    return std::string(AsText(out.Bytes()));
}

/// A stand-in for the local pager, on the port that the pager's settings name, which the client has connected to.
struct StandInPager {
    // The handshake from the pager's side completes the link. The wait asks by sending an empty
    // text, and 1 means that it went out, so such frames can stand before the one that a test
    // looks for.
    explicit StandInPager(ZalkClient& front) : peer(Connect(front, port, listener)) {
        peer.Send(Framed(EncodeEmpty(ProxyMsg::kHandshake)));
        EXPECT_TRUE(PumpUntil([&] { return front.PutsPager("", "", 0) == 1; })) << "the link to the pager is up";
    }
    // The listener is a bare socket id, so it is closed by hand.
    ~StandInPager() { SocketLib::Instance().CloseSocket(listener); }

    // The order of these members matters, as they are initialised from top to bottom: opening the
    // listener fills in the port, and connecting the peer needs both.
    uint16_t port = 0;
    const SocketId listener = SocketLib::Instance().OpenServerSocket(port, kLocalHostAddress);
    WirePeer peer;

private:
    static WirePeer Connect(ZalkClient& front, uint16_t port, SocketId listener) {
        // The setting comes before the connection, because the client takes the pager's port from
        // it. The connection then waits at the listener until it is accepted.
        EXPECT_TRUE(SetUserConfig(proxy_setting::kPort, std::to_string(port), ConfigSetEnum::kPager));
        front.ConnectToOrvakPager();
        return WirePeer::AcceptFrom(listener);
    }
};

TEST_F(ClientTest, AWrongPasswordForAKeyIsToldToTheLocalPagerToo) {
    AddKey("Ada", "first");
    StandInPager pager(front);
    front.ParseUserCommand("Ada");
    ASSERT_EQ(front.State(), PromptState::kPassword);
    front.ParseUserCommand("wrong");
    EXPECT_EQ(front.State(), PromptState::kPassword);
    // The pager must get exactly this text with the key's name in it, besides the prompt staying
    // at the password.
    const std::string wanted = Framed(EncodeTextRequest({"Incorrect password for key Ada", "", 0}));
    EXPECT_THAT(pager.peer.ReceiveUntil(wanted), HasSubstr(wanted));
}

TEST(ClientPager, WithTheClientGoneAControlTextClosesThePagersSplash) {
    FreshUser user;
    // Held by pointer, so that the test can end the client while the pager's link goes on.
    auto front = std::make_unique<RecordingClient>();
    StandInPager pager(*front);
    // The hub link lives on for as long as something holds it.
    const RefPtr<client::CWendaxClient> hub(front->Core()->hub.get());
    front.reset();
    ASSERT_EQ(client::TheClient(), nullptr);
    // With no client to show it, the control text is still handled, and what reaches the pager is
    // "<close>" and not the text itself.
    EXPECT_TRUE(client::FrontEndControl("<disconnect>Connection closed.", true));
    const std::string wanted = Framed(EncodeTextRequest({"<close>", "", 0}));
    EXPECT_THAT(pager.peer.ReceiveUntil(wanted), HasSubstr(wanted));
}

// A name missing from the key file is no error at the prompt: the password is asked for as usual,
// and the hub is to settle it.
TEST_F(ClientTest, AnUnknownKeyNameAtTheKeyPromptAsksForTheHubsPassword) {
    front.ParseUserCommand("Stranger");
    EXPECT_EQ(front.State(), PromptState::kPassword);
    front.ParseUserCommand("secret");
    EXPECT_EQ(front.State(), PromptState::kPassword) << "the prompt waits for the hub's answer";
    // With no hub to ask, the request fails on a later turn, and the key prompt is back.
    ASSERT_TRUE(PumpUntil([&] {
        return front.ConsoleText().find("You will not be able to login over the network") != std::string::npos;
    })) << front.ConsoleText();
    EXPECT_EQ(front.State(), PromptState::kKey);
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, APlainPasswordOfAnyLengthIsUsedAsItStands) {
    // Forty characters, so a password cut to a shorter fixed length on one side would no longer
    // match.
    const std::string longPassword(40, 'p');
    AddKey("Ada", longPassword);
    EXPECT_TRUE(front.GenKeyLoginCommand("Ada", longPassword, PwordCryptLevel::kPlain));
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
}

// Opening an entry and unlocking it are separate steps, and the hub session changes at the second
// alone.
TEST_F(ClientTest, UnlockingAKeyMakesItThePlayersOnTheHub) {
    // A key of the hub's, with its id.
    KeyData ada = KeyData::Guest();
    // The guest's data has been taken as a base; the id is what must turn up as the session's user
    // id.
    ada.keyId = 7;
    ada.SetPassword("first", PwordCryptLevel::kPlain);
    std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kCreate);
    ASSERT_TRUE(file && file->AddBlock("BEGIN KEY Ada\n" + ada.Encode() + "\nEND KEY\n"));
    // Releases the key file before the client's key list opens the entry.
    file.reset();
    client::KeyList& keys = Core().keys;
    ASSERT_TRUE(keys.OpenEntry(keys.FindKeyIndex("Ada")));
    EXPECT_FALSE(Core().hub->Session().loggedIn);
    EXPECT_FALSE(keys.UnlockCurrent("wrong"));
    EXPECT_FALSE(Core().hub->Session().loggedIn) << "a wrong password changes nothing";
    ASSERT_TRUE(keys.UnlockCurrent("first"));
    EXPECT_TRUE(Core().hub->Session().loggedIn);
    // The session holds the name in lower case, though the file has "Ada".
    EXPECT_EQ(Core().hub->Session().keyName, "ada");
    EXPECT_EQ(Core().hub->Session().userId, 7);
}

TEST_F(ClientTest, TheGuestKeysPasswordIsASetting) {
    // Set before the first guest login, since that login adds the key to the file with the
    // password in force.
    SetUserConfig("guest-password", "visitor", ConfigSetEnum::kPravik);
    front.GuestLogin();
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
    front.Logout(false);
    // The key's name does not serve as its password once the setting gives another.
    EXPECT_FALSE(front.GenKeyLoginCommand("Guest", "Guest", PwordCryptLevel::kPlain));
    EXPECT_TRUE(front.GenKeyLoginCommand("Guest", "visitor", PwordCryptLevel::kPlain));
}

}  // namespace
}  // namespace orvak::test
