#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "net/links/net_msg.h"
#include "platform/files/file_system.h"
#include "utils/archives/z_stream.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/containers/ref_counted.h"
#include "utils/resources/rsc_type.h"

namespace orvak {

class Cache;

/// The most data that one packet of a transfer carries.
inline constexpr uint32_t kFilePacketSize = 0x7FE00;
inline constexpr uint32_t kNoFileId = 0xFFFFFFFF;

/// What the receiver of a file tells its sender.
enum class FileControl : uint8_t { kRequest = 0, kDone = 1, kCancel = 2 };

/// What is to become of a file that a peer offers.
enum class DownloadChoice : uint8_t { kRefuse = 0, kAccept = 1, kAlreadyHere = 2 };

/// One file on its way over a link, out of or into an open file or a cache. The cache must outlive the transfer.
class NetFile : public RefCounted<NetFile> {
public:
    struct Place {
        std::FILE* stream = nullptr;
        uint32_t position = 0;
        bool operator==(const Place&) const = default;
    };

    NetFile() = default;
    NetFile(NetMsgType type, uint32_t crc, uint32_t pid) : type(type), crc(crc), pid(pid) {}

    bool Matches(NetMsgType otherType, uint32_t otherCrc, uint32_t otherPid) const {
        return type == otherType && crc == otherCrc && pid == otherPid;
    }
    /// A message of this transfer, as far as its two ids.
    NetMsg NewMessage() const;
    void SetPath(std::string_view newPath) { path = newPath; }
    /// The last component of the path.
    std::string DisplayName() const;
    /// Sets `file` to one that is closed with this record.
    void AdoptFile(UniqueFile newFile) {
        ownedFile = std::move(newFile);
        file = ownedFile.get();
    }

    // These three name the transfer on both ends.
    NetMsgType type;
    uint32_t crc = kNoFileId;
    uint32_t pid = kNoFileId;

    std::FILE* file = nullptr;
    UniqueFile ownedFile;
    uint32_t fileOffset = 0;  ///< Where the data starts in `file`.
    Cache* cache = nullptr;
    bool hasCacheEntry = false;  ///< The data comes from, or goes to, the cache's entry for `crc`.

    uint32_t size = 0;
    uint32_t transportSize = 0;  ///< What travels: `size`, unless the data is compressed.
    std::string path;            ///< As received it is the peer's word: never open it unchecked.
    std::string secondName;
    RscType typeFlags = RscType::kOther;
    bool compressed = false;       ///< The data travels as a gzip stream.
    bool storeCompressed = false;  ///< It is one at this end too. A sender must set both or neither.

    uint32_t packetKey = 0;  ///< Unless 0, scrambles the messages of this transfer in place of the link's key.
    std::optional<StreamCipher> cipher;  ///< Enciphers the data as it is sent.
    uint32_t context = 0;                ///< For the link's owner.

    bool complete = false;
    uint32_t packetsDone = 0;
    uint32_t packetCount = 0;  ///< With the header packet.
    uint32_t requested = 0;    ///< Sender: the packet that the peer last asked for. Receiver: how many were asked for.
    uint32_t bytesReceived = 0;
    bool targetReady = false;  ///< Receiver: the data's place in `file` or the cache is made.
    bool offerWaits = false;   ///< Receiver: an offer of the peer's, counted among those that wait until it is done.
    zStream inflater;
    Place inflatedTo;
};

}  // namespace orvak
