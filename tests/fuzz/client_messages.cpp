// What a world sends a client, message after message, through the dispatcher into the client's copy of the world,
// and the display lists that the client then builds from it. The first bytes choose the versions that the world
// claims; each message is its type, its length and its body. The type 0xFFFF is no message but a frame: the client
// ticks as many times as its length's low bits say, steps its particles and builds the list of every map control.
// The flags' top bits take the world's build back from the newest, past the builds that change the messages.

#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "harness/fuzz_input.h"
#include "net/protocol/handshake.h"

namespace orvak {
namespace {

constexpr uint16_t kFrame = 0xFFFF;
constexpr uint16_t kMostTicksPerFrame = 8;

void DrawFrame(test::RecordingClient& front, uint16_t ticks, bool textMode) {
    client::ZalkClientCore& core = *front.Core();
    for (uint16_t tick = 0; tick < ticks % kMostTicksPerFrame; ++tick) core.tick.Tick();
    client::MapIconList* list = nullptr;
    front.GetMapIcons(nullptr, &list, textMode, 1);
    std::vector<std::string> controls;
    for (const auto& control : core.display.Controls().All()) controls.push_back(control->id);
    for (const std::string& id : controls) front.GetMapIcons(id.c_str(), &list, textMode, 1);
}

}  // namespace
}  // namespace orvak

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
    while (in.Ok() && !in.AtEnd()) {
        const uint16_t type = in.ReadU16();
        const uint16_t length = in.ReadU16();
        if (type == kFrame) {
            DrawFrame(front, length, textMode);
            continue;
        }
        const ByteView body = in.ReadBytes(std::min<size_t>(length, in.Remaining()));
        core.dispatcher.Dispatch(NetMsg(type, body));
    }
    DrawFrame(front, 1, textMode);
    return 0;
}
