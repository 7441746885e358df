/*
 * Checks a file of zero-terminated texts that are named by their byte offsets, and the entry
 * object that stores, finds and loads them. The table must be opened first; an entry then works on
 * that table and remembers one offset and its text.
 */
#include "utils/sql/string_table_file.h"

#include <gtest/gtest.h>

#include "support/debug_recorder.h"
#include "support/temp_folder.h"

namespace orvak {
namespace {

using namespace std::string_literals;

TEST(StringTableFile, StoresEachTextOnceAndFindsItAfterReopening) {
    const test::TempFolder folder;
    StringTableFile table;
    ASSERT_TRUE(table.Open(folder.Path("texts")));
    StringTableEntry entry(table);
    for (int round = 0; round < 2; ++round) {
        // "aé" takes 3 bytes and a zero, so the empty text lies at 4 and "a" at 5. The second
        // round, after reopening, must find the same offsets and add nothing.
        EXPECT_EQ(entry.StoreString("aé"), 0);
        EXPECT_EQ(entry.StoreString(""), 4);
        EXPECT_EQ(entry.StoreString("a"), 5);
        ASSERT_TRUE(table.Open(folder.Path("texts")));
    }
    EXPECT_EQ(folder.Read("texts"), "aé\0\0a\0"s);

    entry.SetOffset(0);
    EXPECT_EQ(entry.GetText(), "aé");
    // The bytes of "é" do lie in the file, as the tail of "aé", but a match has to begin where a
    // stored text begins.
    EXPECT_FALSE(entry.FindString("é"));
    EXPECT_EQ(entry.GetTextOrNull(), nullptr);
}

TEST(StringTableFile, AnEntrysTextCanBeReplacedInMemoryAlone) {
    const test::TempFolder folder;
    StringTableFile table;
    ASSERT_TRUE(table.Open(folder.Path("texts")));
    StringTableEntry entry(table);
    ASSERT_EQ(entry.StoreString("stored"), 0);
    EXPECT_FALSE(entry.SetText(nullptr));
    ASSERT_TRUE(entry.SetText(std::string(300, 'x').c_str()));
    EXPECT_EQ(entry.GetText(), std::string(300, 'x'));
    EXPECT_EQ(entry.Offset(), 0);
    EXPECT_EQ(folder.Read("texts"), "stored\0"s);

    // Named anew, the entry reads the table's text over what was set.
    entry.SetOffset(-1);
    entry.SetOffset(0);
    EXPECT_TRUE(entry.SetText("unread"));
    EXPECT_EQ(entry.GetText(), "stored");
}

TEST(StringTableFile, ReportsWhatItCannotOpenOrRead) {
    const test::TempFolder folder;
    test::DebugRecorder reports;
    StringTableFile table;
    EXPECT_FALSE(table.Open(folder.Path("missing/texts")));
    EXPECT_NE(reports.Take().find(" failed to open "), std::string::npos);
    EXPECT_EQ(table.Store("a"), StringTableFile::kNoText);

    // These six bytes end without a zero, so loading runs into the end of the file.
    ASSERT_TRUE(table.Open(folder.Write("texts", "cut sh")));
    EXPECT_EQ(table.Load(0), std::nullopt);
    EXPECT_EQ(reports.Take(), "BUG: End of file reached in StringTableEntry::LoadRec()\n");
}

}  // namespace
}  // namespace orvak
