/*
 * Plays a client without a socket. The constructor takes a slot in the server's client table, and
 * the login calls encode protocol messages and route them to the server under that slot's index.
 * What the server sends back arrives through the link overrides, which keep it for the test to
 * read. A full login presents the key first and reports the resources ready after it.
 */
#include "support/stand_in_player.h"

#include "net/keys/key_coding.h"
#include "net/protocol/handshake.h"

namespace orvak::test {

StandInPlayer::StandInPlayer(std::string address, LocalUser user) : index(server::AddServerClient(*this)) {
    Client().ofHostsUser = address == "127.0.0.1" && user == LocalUser::kHosts;
    Client().address = std::move(address);
}

StandInPlayer::~StandInPlayer() {
    server::DropServerClient(index);
}

void StandInPlayer::PresentIdentity(ByteView identity, uint8_t computer) {
    Client().clientVersion = kProtocolVersion;
    Client().clientBuild = kProtocolBuild;
    Client().loginState = server::LoginState::kAwaitingKey;
    const ComputerIdDigest computerId{computer};
    const KeyLogin login{.identity = identity,
                         .effects = {EffectFlag::kGraphics, EffectFlag::kSound},
                         .computerId = computerId,
                         .guestCheck = GuestCheckValue(computerId)};
    server::RouteClientMessage(EncodeKeyLogin(login), index);
}

void StandInPlayer::PresentKey(std::string key, uint16_t issueStamp) {
    PresentIdentity(EncodeKeyMessage({std::move(key), issueStamp}, ""));
}

void StandInPlayer::LogIn(std::string key) {
    PresentKey(std::move(key));
    Say(to_server::ResourcesReady{});
}

void StandInPlayer::Send(MessageView message) {
    // The body is copied because the view need not outlast the call; the handler below then gets
    // the stored copy.
    messages.push_back({message.type, {message.body.begin(), message.body.end()}});
    if (message.type == MessageType::kText) text += DecodeMessage<to_client::Text>(message.body).value().value;
    if (onMessage) onMessage(messages.back());
}

bool StandInPlayer::QueueFile(server::OutgoingFile file) {
    files.push_back(std::move(file));
    return true;
}

}  // namespace orvak::test
