#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "server/players/client_messages.h"
#include "server/players/clients/client_table.h"

namespace orvak::test {

/// A client of the running world without a socket: it hands its messages straight to the world, and keeps what comes
/// back. Destroy it before the server.
class StandInPlayer final : public server::ClientLink {
public:
    /// Whose program it stands for when it comes from 127.0.0.1.
    enum class LocalUser { kHosts, kOther };

    explicit StandInPlayer(std::string address = "127.0.0.1", LocalUser user = LocalUser::kHosts);
    StandInPlayer(const StandInPlayer&) = delete;
    ~StandInPlayer();

    /// As after a hello, the key message with this identity.
    void PresentIdentity(ByteView identity, uint8_t computer = 1);
    void PresentKey(std::string key, uint16_t issueStamp = 0);

    /// The whole login of a native client, up to its mob.
    void LogIn(std::string key);

    template <typename Fields>
    void Say(Fields fields) {
        server::RouteClientMessage(EncodeMessage(std::move(fields)), index);
    }

    /// A line for `client/Command`.
    void Type(std::string_view line) { Say(to_server::TextLine{AsBytes(line)}); }

    /// All that have come so far. Their texts last as long as this player.
    template <typename Fields>
    std::vector<Fields> Received() const {
        std::vector<Fields> found;
        for (const Message& message : messages) {
            if (message.type == Fields::kType) found.push_back(DecodeMessage<Fields>(message.body).value());
        }
        return found;
    }

    template <typename Fields>
    Fields Last() const {
        const std::vector<Fields> found = Received<Fields>();
        return found.at(found.size() - 1);
    }

    /// The output since the last call.
    std::string TakeText() { return std::exchange(text, {}); }

    bool IsConnected() const { return index != kNoId; }
    server::ServerClient& Client() const { return *server::GetServerClient(index); }

    server::ClientId index = kNoId;
    std::deque<Message> messages;
    std::vector<server::OutgoingFile> files;
    std::vector<std::string> mixedCertificates;  ///< Into the link's key, in order.
    bool wasKilled = false;
    /// Whether it stands for a link within the world's own process, as a program that hosts the world has.
    bool isLoopback = false;
    /// While set, the link says that it still holds output that it has not sent.
    bool isBusy = false;
    /// Called with each message as it comes.
    std::function<void(const Message&)> onMessage;

private:
    void Send(MessageView message) override;
    void Detach() override { index = kNoId; }
    void Kill() override { wasKilled = true; }
    bool HasPendingOutput() const override { return isBusy; }
    bool IsLoopback() const override { return isLoopback; }
    bool QueueFile(server::OutgoingFile file) override;
    void MixCertificate(std::string_view certificate) override { mixedCertificates.emplace_back(certificate); }

    std::string text;
};

}  // namespace orvak::test
