#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "net/links/client_socket.h"
#include "recording_client.h"
#include "support/manual_timers.h"
#include "utils/bytes/byte_reader.h"

// A session as a client meets it, kept as records: what a world sent on the client's link, from its answer to the
// hello on, and between those the time that passed. A replay plays the records to a client over links within the
// process, which the client's own connection makes, so that the handshake, the login and every message after them go
// the way they go from a real world. The client's own messages go nowhere.

namespace orvak::test {

/// The first two bytes of a record. Below these the record is a message of that type, with a four-byte length and
/// the body; these two take no body.
enum class SessionRecord : uint16_t {
    /// Two more bytes: the milliseconds that pass, and the client then ticks and draws the map. The top bit draws it
    /// as text.
    kFrame = 0xFFFF,
    /// The world ends the link. A record after it comes on a new link, as does one after the client has ended the
    /// link itself.
    kWorldCloses = 0xFFFE,
};

/// Adds a message that the world sent.
void RecordMessage(std::string& recording, const NetMsg& message);
void RecordFrame(std::string& recording, std::chrono::milliseconds passed);
void RecordWorldCloses(std::string& recording);

/// Ticks the client, steps its particles and builds the list of the main map and of every map control.
void DrawFrame(RecordingClient& front, uint16_t ticks, bool textMode);

/// Gives the client the address that a world within the process stands at.
void SetWorldAddress(client::ZalkClientCore& core);

/// Plays the records to the client, whose clock `timers` is; the client should be made and have a login to give. The
/// last link is closed by the world at the end.
void ReplaySession(RecordingClient& front, ManualTimers& timers, ByteView recording);

/// Stands between a client's link and a world's within the process, and records what the world sends.
class SessionRecorder {
public:
    SessionRecorder();
    ~SessionRecorder();
    /// Joins the client's link to a new one of the world that the process hosts.
    void Connect(ClientSocket& clientLink);
    std::string recording;

private:
    class Tap;
    void Recorded(const NetMsg& message);
    LinkPtr<Tap> towardClient;
    LinkPtr<Tap> towardWorld;
    std::chrono::steady_clock::time_point lastMessage;
    bool clientGone = false;
};

}  // namespace orvak::test
