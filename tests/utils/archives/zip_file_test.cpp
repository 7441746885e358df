/*
 * Tests building, reading and unpacking zip archives, partly against the system's zip and unzip.
 * RecordingZip keeps the outcome and the questions that ZipFile reports through its callbacks. The
 * fixture's Unzip starts a run and returns that outcome, or "paused" when the run waits for an
 * answer, which the test then gives with Extract. OpenWithEntries makes archives with names that
 * an ordinary zip program would hardly store.
 */
#include "utils/archives/zip_file.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "support/fresh_user.h"
#include "support/shell.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/locations.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Optional;

class RecordingZip : public ZipFile {
public:
    std::optional<std::string> result;  ///< "ok", or the message of a failure.
    std::vector<std::string> questions;
    bool overwritesAtOnce = false;

private:
    void OnFinished(bool success, const std::string& message) override { result = success ? "ok" : message; }
    void OnFileExists(const std::string& path) override {
        questions.push_back(path);
        // Answers from inside the callback, so the run must cope with being continued before its
        // question has returned.
        if (overwritesAtOnce) Extract(/*overwrite=*/true, /*always=*/false);
    }
};

struct ZipFiles : testing::Test {
    /// Opens an archive whose entries have any names at all, each holding "data".
    void OpenWithEntries(std::initializer_list<std::string> names) {
        {
            // The block ends before the archive is opened for reading. The writer was made last
            // and so goes first, while its file is still open.
            const UniqueFile file = OpenFile("made.zip", "w+b");
            ZipWriter writer = ZipWriter::Create(file.get()).value();
            for (const std::string& name : names) {
                ASSERT_TRUE(writer.Add({name}, OpenFile(here.Write("data.bin", "data"), "rb").get(), 4));
            }
        }
        ASSERT_TRUE(zip.Open("made.zip"));
    }

    std::string Unzip(std::string_view target) {
        // Clears the outcome of an earlier run, which would otherwise hide that this one has
        // paused.
        zip.result.reset();
        zip.Unzip(target);
        return zip.result.value_or("paused");
    }

    test::FreshUser here;
    RecordingZip zip;
};

TEST_F(ZipFiles, AreReadByUnzip) {
    const std::string big(100'000, 'b');
    here.Write("game/read.txt", "a\nb\r\n");
    here.Write("game/sub/big.bin", big);
    // There is no archive yet, so this gives false, but the path is kept: the entries added below
    // land in that file.
    EXPECT_FALSE(zip.Open("game/self.zip"));
    EXPECT_THAT(zip.EntryNames(), Optional(ElementsAre()));
    // The archive lies in the very folder that is added and must not take itself in, as the list
    // of names shows. The backslash before "top" is dropped.
    ASSERT_TRUE(zip.AddPath("game/", "\\top"));
    EXPECT_FALSE(zip.AddPath("missing"));
    EXPECT_THAT(zip.EntryNames(), Optional(ElementsAre("top/", "top/read.txt", "top/sub/", "top/sub/big.bin")));

    // `zip` has not been closed, so AddPath must leave a finished archive on disk.
    ASSERT_EQ(test::RunShell("unzip -t game/self.zip && unzip game/self.zip -d out").exitCode, 0);
    EXPECT_EQ(here.Read("out/top/read.txt"), "a\nb\r\n");
    EXPECT_EQ(here.Read("out/top/sub/big.bin"), big);
}

TEST_F(ZipFiles, ComeFromZipWithTheirTimes) {
    // An even number, which survives the two-second steps of the basic times in a zip.
    constexpr uint32_t kTime = 1'500'000'000;
    SetFileModTime(here.Write("Top/a/other.qxb", "line\nline\n"), kTime);
    here.Write("Top/My Game/my-game.qxb", "");
    here.Write("Top/a/b/deeper.qxb", "");
    ASSERT_EQ(test::RunShell("zip -r theirs.zip Top").exitCode, 0);

    ASSERT_TRUE(zip.OpenFp(OpenFile("theirs.zip", "rb")));
    // "Top/My Game" lies outside this prefix, so it is not common to all entries. The next one is,
    // though its case and slash differ from the archive's.
    EXPECT_FALSE(zip.SetCommonPrefix("top\\a"));
    ASSERT_TRUE(zip.SetCommonPrefix("top\\"));
    EXPECT_EQ(zip.FindEntry("", ".qxb"), "My Game/my-game.qxb");
    EXPECT_EQ(zip.FindEntry("DEEP", ".qxb"), "a/b/deeper.qxb");
    EXPECT_EQ(Unzip("file"), "Error at 'file': target must be a directory name (ending in '/')\n");
    EXPECT_EQ(Unzip("out/"), "ok");
    EXPECT_EQ(here.Read("out/a/other.qxb"), "line\nline\n");
    EXPECT_EQ(FileModTime("out/a/other.qxb"), kTime);
}

TEST_F(ZipFiles, NothingLandsOutsideTheTarget) {
    here.Write("outside/kept", "");
    here.Write("out/kept", "");
    std::filesystem::create_symlink("../outside", "out/link");
    const std::string rooted = here.Path("outside/x");
    zip.SetOverwriteMode(ZipFile::OverwriteMode::kOverwrite);
    // These names leave the target by "..", by backslashes, by dots with odd bytes between them,
    // through the link, and as an absolute path.
    for (const std::string& name : {std::string("../outside/x"), std::string("..\\outside\\x"),
                                    std::string(".\xFFz./outside/x"), std::string("link/x"), rooted}) {
        OpenWithEntries({"first", name, "last"});
        EXPECT_THAT(Unzip("out/"), HasSubstr("': illegal path in zip file (")) << name;
    }
    // Without its prefix this name is an absolute path, so names must be checked after the prefix
    // is taken off.
    OpenWithEntries({"top" + rooted});
    ASSERT_TRUE(zip.SetCommonPrefix("top"));
    EXPECT_THAT(Unzip(""), HasSubstr("illegal path"));

    EXPECT_THAT(ListDir("outside/"), ElementsAre("kept"));
    // "first" was unpacked before the bad name ended the run, and "last" was never reached.
    EXPECT_THAT(ListDir("out/"), ElementsAre("first", "kept", "link/"));
}

TEST_F(ZipFiles, ExtractionWaitsForAnAnswerAboutEachExistingFile) {
    for (const char* name : {"out/a", "out/b", "out/c"}) here.Write(name, "old");
    OpenWithEntries({"a", "b", "c", "d"});
    EXPECT_EQ(Unzip("out/"), "paused");
    // Answers for "a" alone, so the run goes on and stops again at "b".
    zip.Extract(/*overwrite=*/true, /*always=*/false);
    // Refuses "b" and, by `always`, "c" too without asking; "d" is new and needs no answer.
    zip.Extract(/*overwrite=*/false, /*always=*/true);
    EXPECT_EQ(zip.result, "ok");
    EXPECT_THAT(zip.questions, ElementsAre("out/a", "out/b"));
    EXPECT_EQ(here.Read("out/a") + here.Read("out/b") + here.Read("out/c") + here.Read("out/d"), "dataoldolddata");

    // The lasting refusal given above would otherwise hold for this run too.
    zip.SetOverwriteMode(ZipFile::OverwriteMode::kAsk);
    zip.overwritesAtOnce = true;
    EXPECT_EQ(Unzip("out/"), "ok");
    EXPECT_EQ(here.Read("out/c"), "data");
}

TEST_F(ZipFiles, DamageFailsTheRunAndSparesTheOldFile) {
    here.Write("a", "stored data");
    ASSERT_EQ(test::RunShell("zip -0 a.zip a").exitCode, 0);
    std::string archive = here.Read("a.zip");
    // The entry is stored uncompressed, so its text can be found, and both words have six letters,
    // so sizes and offsets still fit. Only the checksum tells of the change.
    ReplaceAll(archive, "stored", "broken");
    ASSERT_TRUE(zip.Open(here.Write("a.zip", archive)));
    zip.SetOverwriteMode(ZipFile::OverwriteMode::kOverwrite);
    EXPECT_EQ(Unzip(""), "Error at 'a': Failed to read from 'a' in archive.\n");
    EXPECT_EQ(here.Read("a"), "stored data");

    // The list of entries stands at the end of a zip, so the first 40 bytes alone cannot be
    // opened.
    EXPECT_FALSE(zip.Open(here.Write("a.zip", archive.substr(0, 40))));
    EXPECT_EQ(Unzip(""), "Error: unzip failed!\n");
}

TEST_F(ZipFiles, AnEmptyStreamIsAnEmptyArchiveThatCanBeFilled) {
    ASSERT_TRUE(zip.OpenFp(OpenTempFile()));
    EXPECT_EQ(Unzip("out/"), "ok");
    ASSERT_TRUE(zip.AddPath(here.Write("a", "data"), "b"));
    EXPECT_EQ(Unzip("out/"), "ok");
    EXPECT_EQ(here.Read("out/b"), "data");
    // Starts the archive afresh, so the entry added above is gone.
    ASSERT_TRUE(zip.Create());
    EXPECT_THAT(zip.EntryNames(), Optional(ElementsAre()));
}

}  // namespace
}  // namespace orvak
