// A map file, read by the compiler into a project that defines a few types for it to place.

#include "harness/fuzz_input.h"
#include "harness/quiet_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    fuzz::ClearScratchFolder();
    fuzz::WriteScratchFile("game.qx", "/turf/grass\n/turf/wall\n/area/inside\n/obj/chair/var/seats = 1\n/mob/guard\n");
    fuzz::WriteScratchFile("map.qxm", fuzz::Text(data, size));
    fuzz::WriteScratchFile("game.qxe", "#include \"game.qx\"\n#include \"map.qxm\"\n");
    fuzz::QuietBuilder builder;
    (void)builder.Compile("game.qxe");
    return 0;
}
