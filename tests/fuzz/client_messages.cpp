// What a world sends a client, message after message, through the dispatcher into the client's copy of the world,
// and the display lists that the client then builds from it. The first bytes choose the versions that the world
// claims; each message is its type, its length and its body. The type 0xFFFF is no message but a frame: the client
// ticks as many times as its length's low bits say, steps its particles and builds the list of every map control.
// The flags' top bits take the world's build back from the newest, past the builds that change the messages.

#include "client/recording_client.h"
#include "client/session_replay.h"
#include "client/zalk_client_core.h"
#include "harness/fuzz_input.h"
#include "net/protocol/handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    constexpr uint32_t kOldestVersion = 300;
    ByteReader in(fuzz::Bytes(data, size));
    const uint16_t version = in.ReadU16();
    const uint8_t flags = in.ReadU8();
    test::RecordingClient front;
    client::ZalkClientCore& core = *front.Core();
    core.world.server = {.version = kOldestVersion + version % 300,
                         .build = kProtocolBuild - static_cast<uint32_t>(flags >> 3) * 3,
                         .worldVersion = kOldestVersion + version % 300,
                         .wideIds = (flags & 1) != 0,
                         .wideVerbIds = (flags & 2) != 0};
    core.sendToWorld = [](const NetMsg&) { return true; };
    const bool textMode = (flags & 4) != 0;
    constexpr uint16_t kFrame = 0xFFFF;
    while (in.Ok() && !in.AtEnd()) {
        const uint16_t type = in.ReadU16();
        const uint16_t length = in.ReadU16();
        if (type == kFrame) {
            test::DrawFrame(front, length % 8, textMode);
            continue;
        }
        const ByteView body = in.ReadBytes(std::min<size_t>(length, in.Remaining()));
        core.dispatcher.Dispatch(NetMsg(type, body));
    }
    test::DrawFrame(front, 1, textMode);
    return 0;
}
