// QX source through the whole compile driver: preprocessor, parser, names, definitions, code and the world file.

#include "harness/fuzz_input.h"
#include "harness/quiet_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    fuzz::ClearScratchFolder();
    fuzz::WriteScratchFile("game.qx", fuzz::Text(data, size));
    fuzz::WriteScratchFile("game.qxe", "#include \"game.qx\"\n");
    fuzz::QuietBuilder builder;
    (void)builder.Compile("game.qxe");
    return 0;
}
