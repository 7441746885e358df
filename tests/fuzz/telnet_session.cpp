// A terminal's session: what the world sends it and what the player types, interleaved as the input says. Each
// record is a kind byte: 0 a message (type, length, body), 1 a typed line (length, text), 2 a window width.

#include "server/links/telnet/telnet_session.h"
#include "harness/fuzz_input.h"

namespace orvak::server {
namespace {

/// Lets both ends take whatever they are given.
struct Discarding final : TelnetSession::Peers {
    void WriteToTerminal(std::string_view) override {}
    void SendToWorld(MessageView) override {}
};

enum class Record : uint8_t { kMessage, kLine, kWidth };

}  // namespace
}  // namespace orvak::server

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    using namespace orvak::server;
    Discarding peers;
    TelnetSession session(peers);
    session.Greet();
    ByteReader in(fuzz::Bytes(data, size));
    while (in.Ok() && !in.AtEnd()) {
        switch (static_cast<Record>(in.ReadU8() % 3)) {
            case Record::kMessage: {
                const MessageType type{in.ReadU16()};
                const ByteView body = in.ReadBytes(std::min<size_t>(in.ReadU16(), in.Remaining()));
                session.Show({type, body});
                break;
            }
            case Record::kLine: session.HandleLine(in.ReadText(std::min<size_t>(in.ReadU16(), in.Remaining()))); break;
            case Record::kWidth: session.SetWindowWidth(in.ReadU16()); break;
        }
    }
    return 0;
}
