// Whatever format the first bytes name, through the readers that worlds and clients use: the whole icon, its pixels,
// and the sizes alone.

#include "icons/formats/icon_files.h"
#include "harness/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    const ByteView file = fuzz::Bytes(data, size);
    QXIcon icon;
    (void)readIcon(file, icon, {.version = 400, .bleed = true});
    (void)readPixels(file, "", 1, 1);
    (void)getIconPixelSize(file);
    (void)getIconDirs(file);
    (void)getIconFullPixelCount(file);
    return 0;
}
