#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "net/links/client_socket.h"
#include "platform/clocks.h"

namespace orvak::client {

class GameConnection;

/// The link to the world that the client plays on. It keeps the messages of the link itself (the login's, the
/// certificate's and the files') and hands every other to the connection's dispatcher.
///
/// It is the player's own, whoever named the world: what it carries the player sends, or the client in the player's
/// name, so a world on this machine may take it for the program of the user that it runs as.
class GameLink : public ClientSocket {
public:
    explicit GameLink(GameConnection& connection) : connection(&connection) {
        SetSource(platform::Source::kSystemsChoice);
    }

    void HandleMsg(NetMsg& message) override;
    /// Reports nothing more to the connection, which is letting the link go.
    void Forget() { connection = nullptr; }

    /// When the first graceful close was asked for.
    std::optional<platform::MonotonicTime> closeStamp;
    /// The next hello names the first sequence number.
    bool sendSequenceStart = true;
    /// Between the connected and the closed event.
    bool connected = false;

    /// The offered file of that CRC that waits for the player's answer, which the caller now gives to
    /// `PrepareDownload`; null when none waits.
    RefPtr<NetFile> TakeOfferAwaitingAnswer(uint32_t crc);

protected:
    /// Null once the connection has let the link go.
    GameConnection* Connection() const { return connection; }
    void Connected() override;
    void Disconnected() override;
    void DecodeFailed() override;
    void FileOffered(NetFile& file) override;
    void OffersRefused(const NetFile& first) override;
    void DownloadDone(NetFile& file) override;
    void UploadDone(NetFile& file) override;
    void DownloadProgress(std::string_view name, uint32_t total, uint32_t received) override;
    void UploadProgress(std::string_view name, uint32_t total, uint32_t sent) override;
    void FilesChanged() override;

private:
    GameConnection* connection;
    /// Offered files that the player is being asked about, in the order they came.
    std::vector<RefPtr<NetFile>> awaitingAnswer;
};

}  // namespace orvak::client
