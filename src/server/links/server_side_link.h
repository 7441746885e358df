#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/links/client_socket.h"
#include "server/links/link_protocols.h"
#include "server/links/pending_logins.h"
#include "server/players/clients/client_link.h"
#include "server/players/clients/server_client.h"
#include "utils/scheduling/global_timer.h"

namespace orvak::server {

/// A connection to the world's port, which serves one client. As it stands it speaks the framed messages of game
/// clients; a connection that begins like another protocol is handed to a subclass (see link_protocols.h).
///
/// The port's table owns it. A connection can break in the middle of any send, so its client is dropped on the next
/// turn of the event loop, never under the sender's feet. World thread only.
class ServerSideLink : public ClientSocket, public ClientLink {
public:
    /// The most that may wait for a peer that does not read. All links together have a bound too (unread_output.h).
    static constexpr size_t kMostPendingOutput = 2 * NetMsg::kSizeLimit;

    ~ServerSideLink() override;

    /// Null once it has been dropped.
    ServerClient* Client() const;

    /// Every few minutes: pings a client that has been silent, and drops one that has been so for too long.
    void CheckSilence();
    void DropClient();

    ClientSocket* CreateLink(LinkIndex index, ServerSocket& owner) override;
    void HandleMsg(NetMsg& message) override;
    void InjectMessage(NetMsg& message) override { HandleMsg(message); }

    void Send(MessageView message) override;
    void Detach() override;
    void Kill() override { CloseNow(); }
    void OnTick() override;
    void LoggedIn() override { PendingLogins::RestartWait(waitingPlace); }
    void SettledIn() override { PendingLogins::Leave(waitingPlace); }
    void ReplayConnected() override { Connected(); }
    void RecheckBan() override;
    bool AdmitsWorldTopic() override;
    bool IsIdentified() const override { return HasSeenMessage(); }
    bool IsLoopback() const override { return ClientSocket::IsLoopback(); }
    bool IsClosing() const override { return !IsOpen(); }
    uint16_t ShutdownCode() const override { return static_cast<uint16_t>(State()); }
    bool IsReading() const override { return IsReaderBusy(); }
    bool HasPendingOutput() const override { return ClientSocket::HasPendingOutput(); }
    void Flush() override { FlushHeldOutput(); }
    bool QueueFile(OutgoingFile file) override;
    void ExpectTopicFile(uint32_t crc) override;
    void CancelFiles() override { CancelAllFiles(); }
    void MixCertificate(std::string_view certificate) override;
    NetworkProfileInfo Traffic() const override;

    /// What the link holds of input that its peer has begun and not finished. All links together have a bound on it
    /// (unfinished_input.h).
    virtual size_t UnfinishedInputMemory() const { return UnhandledInputMemory(); }
    /// Whether its client has logged in and got through the world's own login, as a player in the world.
    bool HasSettledIn() const;

    /// Closes a link whose client has not logged in, to make room for others (pending_logins.h).
    void GiveUpWaitingForLogin();
    /// Greets a silent connection as a terminal now, before the end of its wait, when connections that have not logged
    /// in crowd the port (pending_logins.h). Nothing for one that has spoken or been greeted. Whether it was greeted.
    bool GreetEarly();

protected:
    void Connected() override;
    void Disconnected() override;

    /// Whether the link counts among those whose clients have yet to log in, until its own does.
    virtual bool WaitsForLogin() const { return true; }
    /// For a subclass that is about to be attached: how its connection began.
    virtual void PrepareFor(const FirstBytes&) {}
    /// For a subclass that has just been attached: the bytes by which its protocol was recognised.
    virtual void TakeFirstBytes(const FirstBytes&) {}
    /// Throws the client out.
    virtual void KillLink();
    /// The page that opened the link, as its browser names it; nothing for a program that is not a browser.
    virtual std::optional<std::string> OpeningPage() const { return std::nullopt; }
    /// Whether the client counts as the host's own program: its peer is a program of the host's own user, and no page
    /// of another site opened the link (host_pages.h). Again whenever the page may have changed.
    void JudgeStanding();

    /// Sends what is waiting and closes, and resets the connection if the peer has not hung up within a while.
    void CloseWithinLinger();
    /// Throws the client out, now and whenever the bans change, if its address is banned. True when it is.
    bool CheckLogin();
    /// Passes a message of the peer to the world.
    void Route(MessageView message);
    /// The peer has shown that it is there, without a message for the world.
    void NoteHeardFrom() { silentChecks = 0; }
    /// Bytes without a frame.
    void Write(std::string_view bytes);
    /// A link whose client has gone reads on only to see its peer hang up, and throws away what it reads. A peer that
    /// goes on sending more than it could have had on the way is not listening, and is reset. Whether to read on.
    bool DiscardAfterDrop(size_t count);
    /// The peer has been greeted, so that it makes room before the connections that are still fresh.
    void HadItsChance() { PendingLogins::HadItsChance(waitingPlace); }
    /// Hands the connection and the client to a browser's link. False when browsers are not let in.
    bool BecomeBrowser(const FirstBytes& first) { return StartBrowser(first); }

private:
    bool StartTelnet(std::string_view lineEnd, ByteView firstBytes) override;
    void RefusedUnknownStart(ByteView firstBytes) override;
    void LogRefusedTerminal();
    bool StartFlash(ByteView policyRequest) override;
    bool StartHttp(ByteView firstBytes) override;
    bool StartBrowser(const FirstBytes& first);
    /// Whether a silent connection may still be taken for a terminal and greeted.
    bool MayBeGreeted() const;
    bool HasWaitedForGreeting() const;
    void Greet();
    bool HandOver(LinkProtocol protocol, const FirstBytes& first);

    void HandleHello(ServerClient& client, MessageView message);
    void AnswerWorldHello(ServerClient& client, const NetMsg& message);
    void AnswerPing(ServerClient& client, MessageView message);
    void TakeSlaveReport(const ServerClient& client, const NetMsg& message);
    void HandleGoodbyeRequest(MessageView message);
    void DecodeFailed() override;
    void InputRead() override;
    void OutputAdded() override { CutOffIfStalled(); }
    void CutOffIfStalled();
    bool HasBannedAddress() const;

    bool HandleTransferMessage(ServerClient& client, const NetMsg& message);
    void FileOffered(NetFile& file) override;
    void FileRequested(NetMsgType type, uint32_t crc, uint32_t pid, uint32_t context) override;
    void DownloadDone(NetFile& file) override;
    void UploadDone(NetFile& file) override;
    void AnswerOffer(NetFile& file, bool isAllowed);

    ClientId clientIndex = kNoId;
    int32_t acceptedAt = TimeLib::Now().seconds;
    bool wasGreeted = false;
    bool checksBans = false;
    bool isPeerOfHostsUser = false;
    uint32_t silentChecks = 0;
    size_t discardedAfterDrop = 0;
    GlobalTimer lingerTimer;
    PendingLogins::Place waitingPlace;
    /// The sources of files being sent, until each is done.
    std::map<const NetFile*, std::shared_ptr<const void>> uploadSources;
};

}  // namespace orvak::server
