// The messages between a program and the local pager, each through its decoder, with the type from the first bytes.

#include "harness/fuzz_input.h"
#include "net/pager_proxy/proxy_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    ByteReader in(fuzz::Bytes(data, size));
    const NetMsg message(NetMsgType(in.ReadU16()), in.Rest());
    LocationReport report;
    DecodeLocationReport(message, report);
    (void)DecodeTextRequest(message);
    (void)DecodeFriendCheckRequest(message);
    (void)DecodeFriendCheckAnswer(message);
    (void)DecodeUIAction(message);
    (void)DecodeHubExchangeRequest(message);
    (void)DecodeHubExchangeAnswer(message);
    (void)DecodePagerLogin(message);
    (void)DecodePagerStatus(message);
    (void)DecodeHubText(message);
    (void)DecodeNumber(message);
    (void)DecodeByte(message);
    (void)DecodeText(message);
    return 0;
}
