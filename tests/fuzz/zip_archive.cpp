// A zip archive as a downloaded package is: its entries listed and extracted into a folder, and any file written
// outside that folder is a finding. As the installer of hub packages does, the folder that the first entry names is
// taken off every entry's name when all of them share it.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    if (const std::optional<std::vector<std::string>> names = zip.EntryNames(); names && !names->empty()) {
        const std::string& first = names->front();
        const size_t slash = first.find('/');
        if (slash != std::string::npos) (void)zip.SetCommonPrefix(first.substr(0, slash + 1));
    }
    (void)zip.FindEntry("", ".qxb");
    zip.Unzip(fuzz::ScratchFolder() + "/out/");
    return 0;
}
