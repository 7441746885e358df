// `json_decode` in each of its modes, into a world that has only the built-in types.

#include "server/builtins/json.h"
#include "harness/fuzz_input.h"
#include "support/test_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    using server::JsonReadFlag;
    static test::TestWorld world;
    for (const Flags<JsonReadFlag> flags : {Flags<JsonReadFlag>{}, Flags<JsonReadFlag>{JsonReadFlag::kStrict},
                                            Flags<JsonReadFlag>{JsonReadFlag::kAllowComments}}) {
        (void)server::JsonDecodeText(fuzz::Text(data, size), flags);
    }
    return 0;
}
