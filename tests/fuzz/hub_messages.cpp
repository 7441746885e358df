// Every message that the hub sends a hub link, through its public decoder: the first byte picks the message.

#include <tuple>

#include "harness/fuzz_input.h"
#include "net/hub/messages/from_hub.h"

namespace orvak {
namespace {

using HubMessages =
    std::tuple<from_hub::AccessDenied, from_hub::KeyLevelChanged, from_hub::NewsTimes, from_hub::Hello, from_hub::Reply,
               from_hub::HubNotice, from_hub::KeyCreated, from_hub::ComputerIdQuery, from_hub::HubMessage,
               from_hub::HelloAnswer, from_hub::LoginReply, from_hub::LiveUpdate, from_hub::StatusInterval,
               from_hub::ConnectionTest, from_hub::WebIdReply, from_hub::VersionQuery, from_hub::Pages>;

}  // namespace
}  // namespace orvak

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    if (size == 0) return 0;
    fuzz::VisitChosenType<HubMessages>(data[0], [&]<typename Fields>() {
        (void)DecodeHubMessage<Fields>(NetMsg(NetMsgType(Fields::kType), fuzz::Bytes(data + 1, size - 1)));
    });
    return 0;
}
