#include "server/links/web/start_page.h"

#include <gmock/gmock.h>

#include <ctime>

#include "support/temp_folder.h"
#include "utils/files/files.h"

namespace orvak::server {
namespace {

using testing::HasSubstr;
using testing::Not;

class StartPages : public testing::Test {
protected:
    StartPages() {
        folder.Write("a.js", "var a;");
        folder.Write("b.dart.js", "var b;");
        SetChanged(10);
    }

    /// The folder as it was changed so many seconds ago.
    void SetChanged(int secondsAgo) const {
        ASSERT_TRUE(SetFileModTime(folder.Path(), std::time(nullptr) - secondsAgo));
    }

    const StartPage& Page() { return pages.For(folder.Path() + "/"); }

    test::TempFolder folder;
    int builds = 0;
    StartPageCache pages{[this](const std::string& scripts) {
        ++builds;
        return BuildStartPage(scripts);
    }};
};

TEST_F(StartPages, AreBuiltOnceForAFolderThatHasNotChanged) {
    const StartPage& page = Page();
    EXPECT_THAT(page.text, HasSubstr("<script src=\"/res/a.js\"></script><script>"));
    EXPECT_THAT(page.text, Not(HasSubstr("dart")));
    EXPECT_TRUE(page.packed);
    for (int request = 0; request < 100; ++request) EXPECT_EQ(Page().text, page.text);
    EXPECT_EQ(builds, 1);
}

TEST_F(StartPages, AreBuiltAgainOnceTheFolderHasChangedAndForAnotherFolder) {
    Page();
    folder.Write("c.js", "var c;");
    SetChanged(5);
    EXPECT_THAT(Page().text, HasSubstr("<script src=\"/res/a.js\"></script><script src=\"/res/c.js\"></script>"));
    EXPECT_EQ(builds, 2);

    test::TempFolder other;
    other.Write("d.js", "var d;");
    EXPECT_THAT(pages.For(other.Path() + "/").text, HasSubstr("/res/d.js"));
    EXPECT_EQ(builds, 3);
}

TEST_F(StartPages, AFolderChangedInTheSecondOfTheBuildIsListedAgainOnceThatSecondIsOver) {
    SetChanged(0);
    Page();
    // A change later in the same second has the same time.
    folder.Write("c.js", "var c;");
    SetChanged(0);
    const std::time_t built = std::time(nullptr);
    while (std::time(nullptr) == built) Page();
    EXPECT_THAT(Page().text, HasSubstr("/res/c.js"));
}

}  // namespace
}  // namespace orvak::server
