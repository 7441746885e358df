#include "net/links/block_input.h"

#include <zlib.h>

#include "net/links/net_msg.h"
#include "utils/bytes/byte_reader.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {

BlockInput::BlockInput() = default;

BlockInput::~BlockInput() {
    Clear();
}

bool BlockInput::Begin(ByteView body) {
    ByteReader fields(body);
    const uint32_t declared = fields.ReadU32();
    if (!fields.Ok() || declared >= NetMsg::kSizeLimit || stream) return false;
    packed.assign(fields.Rest().begin(), fields.Rest().end());
    size = declared;
    stream = std::make_unique<z_stream_s>();
    stream->next_in = packed.data();
    stream->avail_in = static_cast<uInt>(packed.size());
    if (inflateInit(stream.get()) != Z_OK) {
        stream.reset();
        Failed();
        return false;
    }
    left = declared;
    return left > 0 || EndsThere();
}

std::optional<size_t> BlockInput::Take(std::span<uint8_t> buffer) {
    const size_t wanted = std::min(buffer.size(), left);
    if (wanted == 0) return 0;
    stream->next_out = buffer.data();
    stream->avail_out = static_cast<uInt>(wanted);
    const int result = inflate(stream.get(), Z_NO_FLUSH);
    const size_t produced = wanted - stream->avail_out;
    left -= produced;
    const bool ended = result == Z_STREAM_END;
    if ((result != Z_OK && !ended) || (ended && left > 0)) return Failed();
    if (left == 0 && !ended && !EndsThere()) return std::nullopt;
    if (left == 0) Clear();
    return produced;
}

bool BlockInput::EndsThere() {
    uint8_t beyond = 0;
    stream->next_out = &beyond;
    stream->avail_out = 1;
    if (inflate(stream.get(), Z_NO_FLUSH) == Z_STREAM_END && stream->avail_out == 1) {
        Clear();
        return true;
    }
    Failed();
    return false;
}

std::nullopt_t BlockInput::Failed() {
    InternalBugPrinter("Failed to decompress message of length %u (zipped %zu)\n", size, packed.size());
    Clear();
    return std::nullopt;
}

void BlockInput::Clear() {
    if (stream) inflateEnd(stream.get());
    stream.reset();
    packed.clear();
    left = 0;
}

}  // namespace orvak
