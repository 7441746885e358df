// A zip archive as a downloaded package is: its entries listed and extracted into a folder, and any file written
// outside that folder is a finding.

#include <cstdlib>
#include <filesystem>

#include "harness/fuzz_input.h"
#include "utils/archives/zip_file.h"

namespace orvak {
namespace {

class Extraction final : public ZipFile {
public:
    bool isFinished = false;

private:
    void OnFinished(bool, const std::string&) override { isFinished = true; }
    void OnFileExists(const std::string&) override { Extract(true, true); }
    void OnFileExtracted(const std::string& targetPath, const std::string&) override {
        const std::string inside = std::filesystem::weakly_canonical(fuzz::ScratchFolder() + "/out").string() + "/";
        if (!std::filesystem::weakly_canonical(targetPath).string().starts_with(inside)) std::abort();
    }
};

}  // namespace
}  // namespace orvak

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvak;
    const std::string archive = fuzz::WriteScratchFile("archive.zip", fuzz::Text(data, size));
    std::error_code ignored;
    std::filesystem::remove_all(fuzz::ScratchFolder() + "/out", ignored);
    std::filesystem::create_directory(fuzz::ScratchFolder() + "/out", ignored);
    Extraction zip;
    if (!zip.Open(archive)) return 0;
    (void)zip.EntryNames();
    (void)zip.FindEntry("", ".qxb");
    zip.Unzip(fuzz::ScratchFolder() + "/out/");
    return 0;
}
