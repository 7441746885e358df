// The gif reader alone, whatever the first bytes say.

#include "harness/fuzz_input.h"
#include "icons/formats/gif_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    const ByteView file = fuzz::Bytes(data, size);
    QXIcon icon;
    for (const PictureDetail detail : {PictureDetail::kSizeOnly, PictureDetail::kPixels})
        (void)ReadGif(file, detail, icon);
    return 0;
}
