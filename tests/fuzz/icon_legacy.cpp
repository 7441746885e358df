// The legacy reader alone, whatever the first bytes say.

#include "harness/fuzz_input.h"
#include "icons/formats/legacy_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    const ByteView file = fuzz::Bytes(data, size);
    QXIcon icon;
    (void)LegacyIconDirs(file);
    (void)ReadLegacyIcon(file, icon);
    return 0;
}
