/*
 * Checks how the key file is opened, read, edited and protected, and what is left of it when
 * writing fails. The fixture gives each test a FreshUser; a test then makes a file with Put or
 * kCreate, works on it through a KeyFile and compares the results with the text on disk. An entry
 * runs from its BEGIN KEY line to its END KEY line, and edits must leave the other entries as they
 * were.
 */
#include "net/keys/key_file.h"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "support/debug_recorder.h"
#include "support/fault_runs.h"
#include "support/fresh_user.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The reports are searched for this text, so it must not occur in a key name that may be reported.
constexpr char kSecret[] = "s3cr3t-key-text";

class KeyFileTest : public testing::Test {
protected:
    std::string Contents() const { return ReadWholeFile(GetKeyFile(kKeyFileName)).value_or("<none>"); }
    // A failing ASSERT leaves this function but not the test that called it.
    void Put(std::string_view contents) const {
        ASSERT_TRUE(CreatePathTo(GetKeyFile(kKeyFileName)));
        ASSERT_TRUE(WriteWholeFile(GetKeyFile(kKeyFileName), contents));
    }
    // When the file cannot be opened, the test goes on with KeyFile("") and no empty optional is
    // dereferenced.
    KeyFile Open() const { return OpenKeyFile(KeyFileMode::kChange).value_or(KeyFile("")); }

    test::FreshUser user;
};

TEST_F(KeyFileTest, OnlyCreatingMakesAMissingFile) {
    EXPECT_FALSE(OpenKeyFile(KeyFileMode::kRead));
    EXPECT_FALSE(OpenKeyFile(KeyFileMode::kChange));
    EXPECT_EQ(KeyFileSize(), 0u);
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kCreate));
    EXPECT_EQ(Contents(), "");
    EXPECT_TRUE(OpenKeyFile(KeyFileMode::kRead));
}

TEST_F(KeyFileTest, NamesCompareInCanonicalFormAndEntriesKeepTheirFirstLine) {
    // The first entry has CR LF line ends and the second plain LF. The two blanks after bo are
    // dropped from the listed name but stay in the file's own line.
    Put("# kept\r\nBEGIN KEY Ada.Lovelace\r\nold line\r\nEND KEY\r\nBEGIN KEY bo  \nEND KEY\n");
    const KeyFile file = Open();
    EXPECT_THAT(file.ListNames(), ElementsAre("Ada.Lovelace", "bo"));
    EXPECT_EQ(file.Read("ADA LOVELACE"), "old line\n");
    EXPECT_EQ(file.Read("bo"), "");
    EXPECT_EQ(file.Read("nobody"), std::nullopt);

    // "adalovelace" matches the existing entry, so its body is replaced and its BEGIN line keeps
    // its spelling. Cy matches nothing and goes to the end, where "third" is given the line break
    // it lacks.
    ASSERT_TRUE(file.Write("adalovelace", "new one\nnew two\n"));
    ASSERT_TRUE(file.Write("Cy", "third"));
    EXPECT_EQ(Contents(),
              "# kept\nBEGIN KEY Ada.Lovelace\nnew one\nnew two\nEND KEY\nBEGIN KEY bo  \nEND KEY\n"
              "BEGIN KEY Cy\nthird\nEND KEY\n");
    EXPECT_EQ(KeyFileSize(), Contents().size());
}

TEST_F(KeyFileTest, CarriageReturnLineEndsAreReadAndRewrittenOnce) {
    // A lone CR ends a line, and CR CR LF counts as one line end, not as two or three.
    Put("BEGIN KEY Ada\rline one\r\r\nline two\rEND KEY\r");
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kRead);
    ASSERT_TRUE(file);
    // Opening has already rewritten the file, even in read mode.
    EXPECT_EQ(Contents(), "BEGIN KEY Ada\nline one\nline two\nEND KEY\n");
    EXPECT_EQ(file->Read("ada"), "line one\nline two\n");
}

TEST_F(KeyFileTest, ClearingKeepsTheMarkersAndDeletingRemovesThem) {
    // Entry c has no END KEY line, so it reaches to the end of the file, both for Read and for
    // Delete.
    Put("BEGIN KEY a\none\nEND KEY\nBEGIN KEY b\ntwo\nEND KEY\nBEGIN KEY c\nunfinished\n");
    const KeyFile file = Open();
    ASSERT_TRUE(file.Clear("A"));
    EXPECT_EQ(file.Read("a"), "");
    EXPECT_EQ(file.Read("c"), "unfinished\n");
    ASSERT_TRUE(file.Delete("b"));
    // Deleting a key that is not there counts as success and changes nothing.
    ASSERT_TRUE(file.Delete("missing"));
    EXPECT_EQ(Contents(), "BEGIN KEY a\nEND KEY\nBEGIN KEY c\nunfinished\n");
    ASSERT_TRUE(file.Delete("c"));
    EXPECT_EQ(Contents(), "BEGIN KEY a\nEND KEY\n");
    EXPECT_TRUE(DeleteKey("a", /*whole=*/true));
    EXPECT_EQ(Contents(), "");
}

TEST_F(KeyFileTest, BlocksAreCheckedAndNoSecretIsReported) {
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kCreate));
    const KeyFile file = Open();
    test::DebugRecorder debug;
    // Thirty characters are accepted as a name, and one more is refused below.
    const std::string thirty(30, 'n');
    EXPECT_EQ(file.AddBlock("BEGIN KEY " + thirty + "\n" + kSecret + "\nEND KEY\n"), thirty);
    EXPECT_EQ(file.Read(thirty), std::string(kSecret) + "\n");

    // The blocks have a name that is too long, no BEGIN line, no END line, and a single unfinished
    // line. In the last one the secret stands where a name would, and it must stay out of the
    // reports there too.
    const std::string refused[] = {
        "BEGIN KEY " + thirty + "x\n" + kSecret + "\nEND KEY\n",
        std::string(kSecret) + "\nEND KEY\n",
        "BEGIN KEY open\n" + std::string(kSecret) + "\n",
        "BEGIN KEY " + std::string(kSecret),
    };
    for (const std::string& block : refused) EXPECT_EQ(file.AddBlock(block), std::nullopt) << block;
    const std::string reports = debug.Take();
    EXPECT_THAT(reports, HasSubstr("BUG: Invalid key:\n" + thirty + "x\n"));
    EXPECT_THAT(reports, HasSubstr("BUG: Invalid key:open\n"));
    EXPECT_THAT(reports, Not(HasSubstr(kSecret)));
    EXPECT_THAT(file.ListNames(), ElementsAre(thirty));
}

TEST_F(KeyFileTest, BodiesThatWouldBreakTheFileAreRefused) {
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kCreate));
    const KeyFile file = Open();
    // Either text would read back as more entries than were written: the first through marker
    // lines in the body, the second through a line break in the name.
    EXPECT_FALSE(file.Write("a", "one\nEND KEY\nBEGIN KEY b\n"));
    EXPECT_FALSE(file.Write("a\nBEGIN KEY b", "x\n"));
    EXPECT_EQ(Contents(), "");
}

TEST_F(KeyFileTest, OnlyTheOwnerMayReadTheFile) {
    Put("BEGIN KEY a\nEND KEY\n");
    // Starting from 0644 shows that the write itself narrows the mode to 0600.
    ASSERT_EQ(chmod(GetKeyFile(kKeyFileName).c_str(), 0644), 0);
    ASSERT_TRUE(Open().Write("a", "secret\n"));
    struct stat info {};
    ASSERT_EQ(stat(GetKeyFile(kKeyFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(DeleteKey("a", /*whole=*/true));
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kCreate));
    ASSERT_EQ(stat(GetKeyFile(kKeyFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(KeyFileTest, AFailingDiskLeavesTheOldKeysOrTheNewAndSaysSo) {
    const std::string before = "BEGIN KEY a\nold\nEND KEY\nBEGIN KEY b\nkept\nEND KEY\n";
    std::string after;
    const test::FaultTally tally = test::RunWithEveryFault({
        .restore = [&] { Put(before); },
        .save = [&] { return Open().Write("a", std::string(5000, 'x') + "\n"); },
        .check =
            [&](const std::string& fault, bool saved) {
                // The check with an empty fault name supplies `after`, so it has to run before the
                // checks that compare with it.
                if (fault.empty()) after = Contents();
                const std::string now = Contents();
                // A save that reports success must have left the new text. After a reported
                // failure either text will do, but not a mixture of the two.
                EXPECT_TRUE(saved ? now == after : now == before || now == after) << fault;
            },
    });
    EXPECT_NE(after, before);
    // If no faults were injected, the checks above would pass without having tested anything.
    EXPECT_GT(tally.faults, 4);
    std::printf("key file: %d faults injected in %d runs\n", tally.faults, tally.runs);
}

TEST_F(KeyFileTest, AFailedRewriteLeavesTheOldFile) {
    const std::string before = "BEGIN KEY a\nold\nEND KEY\n";
    Put(before);
    const KeyFile file = Open();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error that the code can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 64 bytes are enough for the old file's 24 but not for a body of 4097. The hard limit is
    // untouched, so the old soft limit can be restored.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = file.Write("a", std::string(4096, 'x') + "\n");
    // The limit holds for the whole process, including what the tests write themselves, so it is
    // lifted before anything is checked.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(Contents(), before);
}

}  // namespace
}  // namespace orvak
