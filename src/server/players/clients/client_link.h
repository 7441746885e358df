#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/server_types.h"
#include "net/links/net_msg.h"
#include "net/protocol/message_codec.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/resources/rsc_type.h"

namespace orvak {
class Cache;
}

namespace orvak::server {

/// A file on its way to a player, as a transfer of type `kOfferedFile`.
struct OutgoingFile {
    uint32_t request = kNoRequest;  ///< The wait that `FileSendFailed` ends.
    std::string name;
    std::string action;              ///< Such as "##action=ftp".
    RscType type = RscType::kOther;  ///< With `kRscEncipheredBit`, the data is to pass the cipher on its way.
    uint32_t crc = kCrc32Start;      ///< That of no data, which is what a file without any holds.
    uint32_t size = 0;
    /// Unless 0, the data is a gzip stream of this size, which the receiver expands to `size` bytes.
    uint32_t compressedSize = 0;

    /// The data is this cache's entry with the CRC, or else all of `file`, or else there is none.
    Cache* cache = nullptr;
    UniqueFile file;
    /// What `file` is read from, kept from being changed or freed until the transfer has ended.
    std::shared_ptr<const void> source;
};

/// The connection that serves one client, whatever it speaks. The client's record does not own it, and uses it from
/// `AddServerClient` until `Detach`. World thread only.
class ClientLink {
public:
    /// New resources have been announced already. It may route messages of its own making, and so run script code, only
    /// in answer to a lookup; otherwise it neither drops the client nor calls back.
    virtual void Send(MessageView message) = 0;

    /// The client is being dropped: write out what is waiting, close, and never name the client again.
    virtual void Detach() = 0;

    /// Tears the connection down, unsent output and all. The client is dropped right afterwards.
    virtual void Kill() = 0;

    /// Once per world tick.
    virtual void OnTick() {}

    /// The client has logged in. The world's own login may still ask it for a name, or whatever else it wants.
    virtual void LoggedIn() {}
    /// The world's own login is over, or the player has answered it: there is somebody at the other end.
    virtual void SettledIn() {}

    /// The world has rebooted, and the link is to do again what it did on connecting.
    virtual void ReplayConnected() {}

    /// The bans have changed. The link may throw its client out.
    virtual void RecheckBan() {}

    /// Whether the flood guard lets this peer ask the world a topic.
    virtual bool AdmitsWorldTopic() { return true; }

    /// Whether its first bytes have shown what it speaks.
    virtual bool IsIdentified() const { return true; }

    /// Whether the other end is in this process.
    virtual bool IsLoopback() const { return false; }

    virtual bool IsClosing() const { return false; }
    /// How far the link has gone in closing: 0 while it is open.
    virtual uint16_t ShutdownCode() const { return 0; }
    /// Whether it has received part of a message.
    virtual bool IsReading() const { return false; }
    virtual bool HasPendingOutput() const { return false; }
    virtual void Flush() {}

    /// False when it cannot carry files.
    virtual bool QueueFile(OutgoingFile) { return false; }

    /// Asks the peer for the file that it announced with a topic. Its arrival goes to `DeliverTopicFile`.
    virtual void ExpectTopicFile(uint32_t /*crc*/) {}

    /// Forgets the transfers under way, whose data is about to go.
    virtual void CancelFiles() {}

    /// A browser's link gives the HTML of a marked-up text, for the text on the map; others have no use for it.
    virtual std::string MapTextToHtml(std::string_view) { return {}; }

    /// A browser's link holds the files that its browser has sent: the resource that the one of this name became, or
    /// `kNoBrowserFile`.
    static constexpr uint32_t kNoBrowserFile = 0xFFFF;
    virtual uint32_t BrowserFileId(std::string_view /*name*/) const { return kNoBrowserFile; }

    /// Asks the browser for the file, and handles `onArrival` as the browser's own message once the file has come, or
    /// `onFailure` when it cannot.
    virtual void AskBrowserForFile(std::string_view /*name*/, NetMsg /*onArrival*/,
                                   std::optional<NetMsg> /*onFailure*/) {}

    /// Handles a message as if the peer had sent it.
    virtual void InjectMessage(NetMsg&) {}

    /// The client has been told that its certificate holds: `MixCertificateIntoKey`.
    virtual void MixCertificate(std::string_view) {}

    /// Only the byte counts need be filled in.
    virtual NetworkProfileInfo Traffic() const { return {}; }

protected:
    ~ClientLink() = default;
};

}  // namespace orvak::server
