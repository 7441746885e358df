// A skin's text, read, written again and shown as XML.

#include "harness/fuzz_input.h"
#include "skin/documents/iface.h"
#include "utils/strings/encoders/string_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    IFace skin;
    skin.Read(fuzz::Text(data, size));
    (void)skin.Write();
    StringEditor xml;
    skin.FormatXML(xml);
    return 0;
}
