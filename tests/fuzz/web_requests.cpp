// What a browser asks of a world's port: requests in pieces whose size the first byte chooses, each with the ranges
// that it asks of a file of a thousand bytes and the page that it names.

#include "harness/fuzz_input.h"
#include "server/links/web/web_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    using namespace orvak::server;
    constexpr uint32_t kFileSize = 1000;
    if (size == 0) return 0;
    const size_t piece = data[0] % 64 + 1;
    std::string_view input = fuzz::Text(data + 1, size - 1);
    HttpRequestReader reader;
    while (!input.empty()) {
        const std::string_view now = input.substr(0, piece);
        input.remove_prefix(now.size());
        if (!reader.Append(now)) break;
        while (const std::optional<HttpRequest> request = reader.TakeRequest()) {
            (void)ResolveHttpRange(request->ranges, kFileSize);
            (void)PageOfRequest(*request);
        }
    }
    return 0;
}
