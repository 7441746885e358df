// The messages that complete what the client has sent: the goodbye, the world's ping, and the answers that a waiting
// command needs.

#include "client/messages/message_handler.h"
#include "client/zalk_client_core.h"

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

constexpr MessageHandler kRows[] = {
    {MessageType::kGoodbye, HandleGoodbye},           {MessageType::kPing, HandlePing},
    {MessageType::kUploadStored, HandleUploadStored}, {MessageType::kShortUploadStored, HandleChosenFile},
    {MessageType::kLookup, HandleLookupAnswer},
};

}  // namespace

extern const MessageFamily kLinkMessages = kRows;

}  // namespace orvak::client
