// The messages that complete what the client has sent: the goodbye, the world's ping, and the answers that a waiting
// command needs.

#include <cstdio>
#include <optional>
#include <string>

#include "client/front_end.h"
#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "client/resources/client_savefiles.h"
#include "client/resources/file_transfers.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_client.h"
#include "utils/files/locations.h"
#include "utils/scheduling/time_lib.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

void HandleGoodbye(ZalkClientCore& client, const NetMsg& message) {
    client.connection.HandleGoodbye(message);
}

/// The world's ping comes back as it came.
void HandlePing(ZalkClientCore& client, const NetMsg& message) {
    NetMsg answer = message;
    answer.type = MessageType::kPong;
    client.connection.Send(answer);
}

/// The answer to the client's own ping carries the time that the ping was sent.
void HandlePong(ZalkClientCore&, const NetMsg& message) {
    NetMsgReader reader(message);
    const uint32_t seconds = reader.GetLong();
    const uint32_t microseconds = reader.GetLong();
    const TimeValue now = TimeLib::Now();
    constexpr double kMicrosecondsPerSecond = 1e6;
    const double elapsed = static_cast<double>(static_cast<int64_t>(now.seconds) - seconds) +
                           (static_cast<double>(now.microseconds) - microseconds) / kMicrosecondsPerSecond;
    ClientPrintf("Round trip ping-pong took %.2g seconds.\n", elapsed);
}

/// The world's answer to the client's acknowledgement of its map updates: the count starts again.
void HandleMapUpdateAck(ZalkClientCore& client, const NetMsg&) {
    client.worldSession.mapUpdates = 0;
    client.worldSession.mapAckOutstanding = false;
}

void HandleUploadStored(ZalkClientCore& client, const NetMsg& message) {
    NetMsgReader reader(message);
    const uint32_t id = reader.GetShortOrLong(client.connection.wideRecordIds);
    client.commands.AddIrqInfoCid(CommandArgType::kUpload, {CidKind::kResource, id});
}

void HandleChosenFile(ZalkClientCore& client, const NetMsg& message) {
    NetMsgReader reader(message);
    client.commands.AddIrqInfoCid(CommandArgType::kChooseFile, {CidKind::kResource, reader.GetShort()});
}

void HandleLookupAnswer(ZalkClientCore& client, const NetMsg& message) {
    NetMsgReader reader(message);
    const uint8_t refType = reader.GetByte();
    const uint32_t refId = reader.GetLong();
    const uint32_t position = reader.Remaining() >= sizeof(uint32_t) ? reader.GetLong() : 0;
    const Cid object = refId == Cid::kNoIndex ? Cid::Null() : ServerRefToCid(refType, refId);
    if (client.parsers.AnswerLookup(object, position)) return;
    client.commands.HandleLookupAnswer(refType, refId);
}

constexpr uint32_t kNoFileCrc = 0xFFFFFFFF;

/// Answers the world's prompt with the savefile of that CRC: a resource that the world knows, a file of the cache that
/// is uploaded, or nothing when there is no file.
void SendHubFileReply(ZalkClientCore& client, bool success, uint32_t crc, uint32_t promptId) {
    CommandArg arg{.type = CommandArgType::kNull};
    if (success) {
        if (const uint32_t index = client.resources.FindIndex(crc); index != kNoClientId) {
            arg = {.type = CommandArgType::kObject, .ref = {CidKind::kResource, index}};
        } else if (crc != kNoFileCrc) {
            if (!client.resources.MainCache().FindByCrc(crc)) {
                InternalBugPrinter("Lost hubfile in transit (%lu)!\n", static_cast<unsigned long>(crc));
                return;
            }
            arg = {.type = CommandArgType::kCachedFile, .ref = {CidKind::kResource, crc}};
        }
    }
    client.commands.SendReplyCommand(std::move(arg), promptId);
}

/// The world asks for the savefile of a hub key. This client keeps only its own savefiles, which go for an empty key;
/// any other key is answered with nothing.
void HandleHubFileRequest(ZalkClientCore& client, const NetMsg& message) {
    std::optional<to_client::Import> request = ReadMessage<to_client::Import>(client, message);
    if (!request) return;
    if (!request->name.empty()) {
        return client.commands.SendReplyCommand({.type = CommandArgType::kNull}, request->request);
    }
    uint32_t crc = kNoFileCrc;
    if (const std::optional<std::string> path = ClientSavefilePath(client)) {
        if (std::FILE* file = std::fopen(path->c_str(), "rb")) {
            const std::string name = path->substr(path->find_last_of('/') + 1);
            crc = client.resources.MainCache().AddFile(file, name, RscType::kSavefile).value_or(kNoFileCrc);
            std::fclose(file);
        }
    }
    SendHubFileReply(client, true, crc, request->request);
}

constexpr MessageHandler kRows[] = {
    {MessageType::kGoodbye, HandleGoodbye},
    {MessageType::kPing, HandlePing},
    {MessageType::kUploadStored, HandleUploadStored},
    {MessageType::kShortUploadStored, HandleChosenFile},
    {MessageType::kLookup, HandleLookupAnswer},
    {MessageType::kImport, HandleHubFileRequest},
    {MessageType::kPong, HandlePong},
    {MessageType::kMapUpdateAck, HandleMapUpdateAck},
};

}  // namespace

extern const MessageFamily kLinkMessages = kRows;

}  // namespace orvak::client
