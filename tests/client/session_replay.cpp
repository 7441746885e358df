#include "session_replay.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "client/zalk_client_core.h"
#include "platform/io/event_loop.h"
#include "server/links/world_port.h"
#include "utils/addresses/url_parts.h"
#include "utils/bytes/byte_writer.h"

namespace orvak::test {
namespace {

constexpr uint16_t kTextModeBit = 0x8000;
constexpr uint16_t kMostTicksPerFrame = 8;
/// A frame passes at most this much time, and ticks once for each tick's worth of it.
constexpr std::chrono::milliseconds kMostTimePerFrame{0x7FFF};
constexpr std::chrono::milliseconds kTickTime{50};
/// Links of one replay, so that a record of closes cannot make it slow.
constexpr int kMostLinks = 32;
/// Turns of the event loop after each record, past which a loop that keeps finding work is left for the next.
constexpr int kMostTurns = 64;
/// Time between two messages of a recording that is worth a frame of its own.
constexpr std::chrono::milliseconds kFrameWorthy{20};

void WriteType(std::string& recording, uint16_t type) {
    ByteWriter out;
    out.WriteU16(type);
    recording += AsText(out.Bytes());
}

/// Turns the event loop until it has nothing to do, which carries the messages between the two ends.
void Pump() {
    for (int turn = 0; turn < kMostTurns && platform::EventLoop::Main().RunOnce(std::chrono::milliseconds(0)); ++turn) {
    }
}

/// Where a world of the process stands for the client, whose login certificates go by address.
constexpr std::string_view kWorldAddress = "orvak://127.0.0.1:1";

/// The world's end of the client's link, which hears nothing.
class SilentWorld : public ClientSocket {
public:
    void HandleMsg(NetMsg&) override {}
};

/// A new link starts as one that the player asks for at the console: from a cleared client.
LinkPtr<SilentWorld> OpenLink(client::ZalkClientCore& core, bool first) {
    if (!first) core.ClearClientState();
    LinkPtr<SilentWorld> world = MakeLink<SilentWorld>();
    SetWorldAddress(core);
    core.connection.ConnectWithin("replay.qxb", [&world](ClientSocket& link) {
        world->ConnectLoopback(&link);
        link.ConnectLoopback(world.get());
    });
    Pump();
    return world;
}

void CloseLink(LinkPtr<SilentWorld>& world) {
    if (!world) return;
    world->Close();
    Pump();
    world.reset();
    Pump();
}

void PlayFrame(RecordingClient& front, ManualTimers& timers, uint16_t frame) {
    const std::chrono::milliseconds passed(frame & ~kTextModeBit);
    timers.Advance(passed);
    DrawFrame(front, static_cast<uint16_t>(passed / kTickTime), (frame & kTextModeBit) != 0);
    Pump();
}

}  // namespace

void RecordMessage(std::string& recording, const NetMsg& message) {
    WriteType(recording, message.type.number);
    ByteWriter out;
    out.WriteU32(message.Length());
    out.WriteBytes(message.Body());
    recording += AsText(out.Bytes());
}

void RecordFrame(std::string& recording, std::chrono::milliseconds passed) {
    WriteType(recording, static_cast<uint16_t>(SessionRecord::kFrame));
    ByteWriter out;
    out.WriteU16(static_cast<uint16_t>(std::clamp(passed, std::chrono::milliseconds(0), kMostTimePerFrame).count()));
    recording += AsText(out.Bytes());
}

void RecordWorldCloses(std::string& recording) {
    WriteType(recording, static_cast<uint16_t>(SessionRecord::kWorldCloses));
}

void DrawFrame(RecordingClient& front, uint16_t ticks, bool textMode) {
    client::ZalkClientCore& core = *front.Core();
    for (uint16_t tick = 0; tick < std::min(ticks, kMostTicksPerFrame); ++tick) core.tick.Tick();
    client::MapIconList* list = nullptr;
    front.GetMapIcons(nullptr, &list, textMode, 1);
    std::vector<std::string> controls;
    for (const auto& control : core.display.Controls().All()) controls.push_back(control->id);
    for (const std::string& id : controls) front.GetMapIcons(id.c_str(), &list, textMode, 1);
}

void ReplaySession(RecordingClient& front, ManualTimers& timers, ByteView recording) {
    client::ZalkClientCore& core = *front.Core();
    ByteReader in(recording);
    LinkPtr<SilentWorld> world;
    int links = 0;
    while (in.Ok() && !in.AtEnd()) {
        const uint16_t type = in.ReadU16();
        if (type == static_cast<uint16_t>(SessionRecord::kFrame)) {
            PlayFrame(front, timers, in.ReadU16());
            continue;
        }
        if (type == static_cast<uint16_t>(SessionRecord::kWorldCloses)) {
            CloseLink(world);
            continue;
        }
        const uint32_t length = in.ReadU32();
        const ByteView body = in.ReadBytes(std::min<size_t>(length, in.Remaining()));
        if (!world || !world->IsOpen()) {
            CloseLink(world);
            if (++links > kMostLinks) break;
            world = OpenLink(core, links == 1);
        }
        world->SendMsg(NetMsg(type, body));
        Pump();
    }
    CloseLink(world);
}

/// One end of the recorder: what comes in goes out of the other end, and what the world sends is recorded.
class SessionRecorder::Tap : public ClientSocket {
public:
    Tap(SessionRecorder& recorder, bool fromWorld) : recorder(recorder), fromWorld(fromWorld) {}

    void HandleMsg(NetMsg& message) override {
        ClientSocket* other = fromWorld ? recorder.towardClient.get() : recorder.towardWorld.get();
        // Only what reaches the client is part of the session.
        const bool passed = other && other->SendMsg(message);
        if (fromWorld && passed && !recorder.clientGone) recorder.Recorded(message);
    }

    void Disconnected() override {
        // What the world says once the client has gone never reached it, and is not part of the session.
        if (!fromWorld) recorder.clientGone = true;
        if (fromWorld && !recorder.clientGone) RecordWorldCloses(recorder.recording);
        ClientSocket* other = fromWorld ? recorder.towardClient.get() : recorder.towardWorld.get();
        if (other) other->Close();
    }

private:
    SessionRecorder& recorder;
    bool fromWorld;
};

SessionRecorder::SessionRecorder() = default;
SessionRecorder::~SessionRecorder() = default;

void SetWorldAddress(client::ZalkClientCore& core) {
    UrlParts address;
    if (address.Parse(kWorldAddress)) core.connection.currentAddress = std::move(address);
}

void SessionRecorder::Connect(ClientSocket& clientLink) {
    towardWorld = MakeLink<Tap>(*this, true);
    towardClient = MakeLink<Tap>(*this, false);
    server::ConnectLoopbackClient(*towardWorld);
    towardClient->ConnectLoopback(&clientLink);
    clientLink.ConnectLoopback(towardClient.get());
    lastMessage = std::chrono::steady_clock::now();
}

void SessionRecorder::Recorded(const NetMsg& message) {
    const auto now = std::chrono::steady_clock::now();
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastMessage);
    if (passed >= kFrameWorthy) {
        RecordFrame(recording, passed);
        lastMessage = now;
    }
    RecordMessage(recording, message);
}

}  // namespace orvak::test
