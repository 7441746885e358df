#include "server/links/web/web_files.h"

#include <gmock/gmock.h>

#include <ctime>
#include <string>

#include "support/temp_folder.h"
#include "utils/files/files.h"

namespace orvak::server {
namespace {

/// Long enough to compress.
std::string Script(std::string_view value) {
    return "var a = " + std::string(value) + ";" + std::string(100, ' ');
}

class WebFiles : public testing::Test {
protected:
    /// The file with these contents, as it was changed so many seconds ago.
    std::string Write(std::string_view contents, int secondsAgo) const {
        const std::string path = folder.Write("client.js", contents);
        EXPECT_TRUE(SetFileModTime(path, std::time(nullptr) - secondsAgo));
        return path;
    }

    test::TempFolder folder;
    WebFileCache files;
};

TEST_F(WebFiles, AreReadOnceUntilTheyChange) {
    const std::string path = Write(Script("1"), 10);
    WebFile* file = files.Find(path, "client.js");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Data(), Script("1"));
    EXPECT_STREQ(file->ContentType(), "text/javascript");
    ASSERT_TRUE(file->Packed());
    EXPECT_EQ(file->Packed(), file->Packed()) << "compressed once";

    // Bytes changed behind the same size and times are not looked at again.
    Write(Script("2"), 10);
    EXPECT_EQ(files.Find(path, "client.js")->Data(), Script("1"));
    Write(Script("2"), 5);
    EXPECT_EQ(files.Find(path, "client.js")->Data(), Script("2"));
    Write(Script("30"), 5);
    EXPECT_EQ(files.Find(path, "client.js")->Data(), Script("30"));
}

TEST_F(WebFiles, AFileChangedInTheSecondItWasReadIsReadAgainOnceThatSecondIsOver) {
    const std::string path = Write(Script("1"), 0);
    files.Find(path, "client.js");
    Write(Script("2"), 0);
    const std::time_t read = std::time(nullptr);
    while (std::time(nullptr) == read) files.Find(path, "client.js");
    EXPECT_EQ(files.Find(path, "client.js")->Data(), Script("2"));
}

TEST_F(WebFiles, MissingFilesAndFoldersAreNotFound) {
    EXPECT_FALSE(files.Find(folder.Path("missing.js"), "missing.js"));
    EXPECT_FALSE(files.Find(folder.Path(), ""));
    const std::string path = Write(Script("1"), 10);
    ASSERT_TRUE(files.Find(path, "client.js"));
    ASSERT_TRUE(RemoveFile(path));
    EXPECT_FALSE(files.Find(path, "client.js"));
}

}  // namespace
}  // namespace orvak::server
