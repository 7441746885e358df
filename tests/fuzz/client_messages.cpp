// What a world sends a client, message after message, through the dispatcher into the client's copy of the world. The
// first bytes choose the versions that the world claims; each message is its type, its length and its body.

#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "harness/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    constexpr uint32_t kOldestVersion = 300;
    ByteReader in(fuzz::Bytes(data, size));
    const uint16_t version = in.ReadU16();
    const uint8_t flags = in.ReadU8();
    test::RecordingClient front;
    client::ZalkClientCore& core = *front.Core();
    core.world.server = {.version = kOldestVersion + version % 300,
                         .build = 1600,
                         .worldVersion = kOldestVersion + version % 300,
                         .wideIds = (flags & 1) != 0,
                         .wideVerbIds = (flags & 2) != 0};
    core.sendToWorld = [](const NetMsg&) { return true; };
    while (in.Ok() && !in.AtEnd()) {
        const uint16_t type = in.ReadU16();
        const uint16_t length = in.ReadU16();
        const ByteView body = in.ReadBytes(std::min<size_t>(length, in.Remaining()));
        core.dispatcher.Dispatch(NetMsg(type, body));
    }
    return 0;
}
