/*
 * Writes the given contents to disk, adds them to a new archive through ZipFile and returns the
 * archive's bytes, reporting failures as test expectations.
 */
#include "support/zip_archives.h"

#include <gtest/gtest.h>

#include "utils/archives/zip_file.h"
#include "utils/files/files.h"

namespace orvak::test {
namespace {

class ArchiveWriter : public ZipFile {
protected:
    void OnFinished(bool, const std::string&) override {}
    void OnFileExists(const std::string&) override {}
};

}  // namespace

std::string MakeZipArchive(const std::string& workFolder, const std::map<std::string, std::string>& files) {
    // Counts over the whole process, so repeated calls with the same work folder get names of
    // their own.
    static int archives = 0;
    const std::string number = std::to_string(++archives);
    const std::string source = workFolder + "/source" + number + "/";
    const std::string path = workFolder + "/archive" + number + ".zip";
    ArchiveWriter zip;
    EXPECT_TRUE(CreatePathTo(path));
    // No archive is expected at this path yet, so the result says nothing of use; Create then
    // starts one there.
    static_cast<void>(zip.Open(path));
    EXPECT_TRUE(zip.Create());
    for (const auto& [name, contents] : files) {
        EXPECT_TRUE(CreatePathTo(source + name));
        EXPECT_TRUE(WriteWholeFile(source + name, contents));
        EXPECT_TRUE(zip.AddPath(source + name, name));
    }
    EXPECT_TRUE(zip.CloseHandles());
    return ReadWholeFile(path).value_or("");
}

}  // namespace orvak::test
