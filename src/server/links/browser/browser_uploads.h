#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/links/net_msg.h"

namespace orvak::server {

class FlashLink;

/// A file that the world has asked a browser for, or that the browser holds for it. Messages that name the file wait in
/// it, to be handled once it has come, or in their other form when it cannot.
struct WebFileRecord {
    std::string name;
    std::optional<std::vector<uint8_t>> data;  ///< Once the world has let it come.
    uint32_t size = 0;
    uint32_t received = 0;
    uint32_t crc = 0;
    uint32_t resource = 0xFFFF;
    std::vector<NetMsg> onSuccess;
    std::vector<NetMsg> onFailure;
};

/// The files of one browser: those on their way, in pieces of message 246, and those that have come. An upload is
/// announced with its size, which the world's `AllowUpload` may refuse; its pieces must follow each other exactly, and
/// a whole file goes into the world's cache of dynamic resources. World thread only.
class BrowserUploads {
public:
    static constexpr uint32_t kLargestUpload = 0x100000;
    static constexpr uint32_t kNoFileId = 0xFFFF;

    explicit BrowserUploads(FlashLink& link) : link(link) {}

    /// Asks the browser for a file, unless it has it already. The messages wait in the record for the outcome.
    void Offer(std::string_view name, std::optional<NetMsg> onSuccess = {}, std::optional<NetMsg> onFailure = {});
    /// The resource that the browser's file of that name became; `kNoFileId` while there is none.
    uint32_t FileId(std::string_view name) const;
    /// Message 246 from the browser: an announcement of size, or a piece of data.
    void HandlePacket(const NetMsg& message);
    void Clear();

    const std::vector<WebFileRecord>& Arriving() const { return arriving; }
    const std::vector<WebFileRecord>& Held() const { return held; }

private:
    WebFileRecord* FindArriving(std::string_view name);
    void AskWorld(WebFileRecord& record);
    void Allowed(std::string_view name, bool isAllowed);
    void AskForMore(const WebFileRecord& record);
    void Fail(std::string_view name);
    void Complete(std::string_view name);
    bool Store(WebFileRecord& record);
    void Replay(std::vector<NetMsg> messages);

    FlashLink& link;
    std::vector<WebFileRecord> arriving;
    std::vector<WebFileRecord> held;
};

}  // namespace orvak::server
