// What a browser sends a world: WebSocket frames, and the older plug-in's plain framing, each fed in pieces whose size
// the first byte chooses.

#include "server/links/browser/browser_frames.h"
#include "harness/fuzz_input.h"

namespace orvak::server {
namespace {

/// Takes everything and keeps nothing.
struct Forgetting final : BrowserFrameSink {
    bool MayTakeFrame() override { return true; }
    bool TakeMessage(NetMsg&) override { return true; }
    void TakePing(ByteView) override {}
    void TakePolicyRequest(std::string_view) override {}
};

template <typename Reader>
void FeedInPieces(ByteView bytes, size_t piece) {
    Reader reader;
    Forgetting sink;
    while (!bytes.empty()) {
        const ByteView now = bytes.first(std::min(piece, bytes.size()));
        bytes = bytes.subspan(now.size());
        if (reader.Feed(now, sink) != BrowserFrameFault::kNone) return;
    }
}

}  // namespace
}  // namespace orvak::server

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak::server;
    if (size == 0) return 0;
    const size_t piece = data[0] % 32 + 1;
    const orvak::ByteView bytes = orvak::fuzz::Bytes(data + 1, size - 1);
    FeedInPieces<WebSocketReader>(bytes, piece);
    FeedInPieces<PlainFrameReader>(bytes, piece);
    return 0;
}
