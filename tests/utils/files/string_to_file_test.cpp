/*
 * Streams text through a StringToFile into real files and checks how much it holds in memory, what
 * reaches the disk and whether a failed write is noticed.
 */
#include "utils/files/string_to_file.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "utils/files/files.h"

namespace orvak {
namespace {

TEST(StringToFile, KeepsLittleInMemoryUnlessLocked) {
    const test::TempFolder folder;
    std::string expected;
    {
        // The inner scope destroys the editor, so that the text it still holds is written before
        // the file is read back.
        StringToFile editor;
        editor.SetFile(OpenFile(folder.Path("out"), "w+b"));
        // Cleared text must not reach the file; the later "ab" mode appends, so any leftover would
        // show up in front.
        editor.AddTabs(5000).Add("dropped").Clear();
        editor.Free();
        editor.SetFile(OpenFile(folder.Path("out"), "ab"));
        for (int i = 0; i < 20'000; ++i) {
            editor << i;
            expected += std::to_string(i);
            ASSERT_LT(editor.Length(), 2048u);
        }
        editor.LockBuffer();
        for (int i = 0; i < 5000; ++i) editor.Add('x');
        EXPECT_GE(editor.Length(), 5000u);
    }
    EXPECT_TRUE(folder.Read("out") == expected + std::string(5000, 'x'));
}

TEST(StringToFile, RemembersALostWrite) {
    StringToFile editor;
    // On Linux this device opens normally but fails writes for lack of space. PeekAtFile comes
    // before the error check, as four characters could otherwise still be waiting in memory.
    editor.SetFile(OpenFile("/dev/full", "wb"));
    editor.Add("text");
    ASSERT_NE(editor.PeekAtFile(), nullptr);
    EXPECT_TRUE(editor.HasWriteError());
}

}  // namespace
}  // namespace orvak
