// A savefile from outside: loaded and repaired, then every entry read and written out as text.

#include "harness/fuzz_input.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/savefile_file.h"
#include "server/storage/savefiles/text_form.h"
#include "support/test_world.h"
#include "utils/strings/encoders/string_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    using namespace orvak::server;
    static test::TestWorld world;
    fuzz::ClearScratchFolder();
    const std::string path = fuzz::WriteScratchFile("input.sav", fuzz::Text(data, size));
    const auto file = SavefileFile::Open(InternPermanentString("input.sav"), path, SavefileFile::Lifespan::kLasting);
    if (!file) return 0;
    file->Load();
    StringEditor text;
    (void)ExportSavefileText(*file, file->Tree().Root(), text);
    return 0;
}
