// A request to the embedded HTTP server: its request line and then its headers, one a line.

#include "harness/fuzz_input.h"
#include "net/http/http_server_request.h"
#include "utils/strings/text_functions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    std::string_view input = fuzz::Text(data, size);
    const auto request = MakeRef<OrvakHttpRequest>();
    request->ParseRequestLine(ConsumeUntil(input, "\r\n"));
    while (!input.empty()) {
        if (!ConsumePrefix(input, "\r\n")) input.remove_prefix(1);
        request->headers.emplace_back(ConsumeUntil(input, "\r\n"));
    }
    for (const std::string_view name : {"Content-Length", "Connection", "Host", "Cookie"}) {
        (void)request->HeaderValue(name);
    }
    return 0;
}
