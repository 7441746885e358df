// What the HTTP client makes of a server's answer, fed in pieces whose sizes the input chooses.

#include "harness/fuzz_input.h"
#include "net/http/response_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    if (size == 0) return 0;
    const size_t piece = data[0] % 64 + 1;
    std::string_view input = fuzz::Text(data + 1, size - 1);
    for (const bool expectsBody : {true, false}) {
        ResponseParser parser(expectsBody);
        std::string_view rest = input;
        while (!rest.empty() && !parser.IsOver()) {
            std::string_view chunk = rest.substr(0, piece);
            rest.remove_prefix(chunk.size());
            while (!chunk.empty() && !parser.IsOver()) (void)parser.Feed(chunk);
        }
        if (!parser.IsOver()) parser.EndOfInput();
        (void)parser.Response().FindHeader("Location");
    }
    return 0;
}
