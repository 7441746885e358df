// The hello and its answer, the key login and the sound message, which have readers of their own.

#include "net/protocol/handshake.h"
#include "harness/fuzz_input.h"
#include "net/protocol/sound_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    const ByteView body = fuzz::Bytes(data, size);
    for (const bool hasSequence : {false, true}) (void)DecodeHello(body, hasSequence);
    (void)DecodeHelloReply(body);
    (void)DecodeKeyLogin(body);
    (void)DecodeSound(body);
    return 0;
}
