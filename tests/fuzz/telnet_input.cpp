// What a terminal sends, in pieces of the sizes that the input chooses, into lines.

#include "server/links/telnet/telnet_input.h"
#include "harness/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    if (size == 0) return 0;
    const size_t piece = data[0] % 16 + 1;
    std::string_view input = fuzz::Text(data + 1, size - 1);
    server::TelnetInput terminal;
    while (!input.empty()) {
        terminal.Feed(input.substr(0, piece));
        input.remove_prefix(std::min(piece, input.size()));
        while (terminal.TakeLine()) {
        }
        (void)terminal.TakeWindowWidth();
    }
    return 0;
}
