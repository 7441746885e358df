// The text form of a savefile, imported into an empty file and exported again.

#include "harness/fuzz_input.h"
#include "server/model/values/strings.h"
#include "server/storage/savefiles/savefile_file.h"
#include "server/storage/savefiles/text_form.h"
#include "support/test_world.h"
#include "utils/strings/encoders/string_editor.h"

// The import runs between BeginChanges and Unlock, and the export follows only a successful
// import. An input that cannot be opened, locked or parsed is no failure, so each path returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    using namespace orvak::server;
    // Built on the first input and kept for later ones, so state left in it carries over.
    static test::TestWorld world;
    const std::string path = fuzz::WriteScratchFile("import.sav", "");
    const auto file = SavefileFile::Open(InternPermanentString("import.sav"), path, SavefileFile::Lifespan::kTemporary);
    if (!file) return 0;
    file->Load();
    if (!file->BeginChanges()) return 0;
    if (ImportSavefileText(*file, file->Tree().Root(), fuzz::Text(data, size))) {
        StringEditor text;
        (void)ExportSavefileText(*file, file->Tree().Root(), text);
    }
    (void)file->Unlock();
    return 0;
}
