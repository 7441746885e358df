/*
 * Runs the file helpers on a real folder tree, with relative names resolving inside the fixture's
 * folder. The tests cover finding names in any case, resolving links, deleting, renaming, listing,
 * line ends and locks. Most of them first write files or links, then call a helper with a
 * differently spelled path and look at what is on disk. The lock test also turns the event loop,
 * which delivers the answers to waiting requests.
 */
#include "utils/files/files.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "platform/io/event_loop.h"
#include "support/debug_recorder.h"
#include "support/fresh_user.h"
#include "utils/files/file_locks.h"
#include "utils/files/folder_listing.h"
#include "utils/files/path_lookup.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Files : testing::Test {
    void Link(std::string_view name, std::string_view target) {
        std::filesystem::create_symlink(target, here.Path(name));
    }
    std::string Real(std::string_view name) const { return QueryCwd() + "/" + std::string(name); }

    test::FreshUser here;
};

TEST_F(Files, AreFoundByTheirExactNameFirstAndThenInAnyCase) {
    here.Write("Icons/Mob.qxi", "mixed");
    here.Write("Icons/mob.qxi", "lower");
    EXPECT_EQ(ReadWholeFile("icons\\mob.qxi"), "lower");
    // The byte 0xFF and the 'z' after it are dropped from the path before the name is looked up.
    EXPECT_EQ(ReadWholeFile("ICONS/\xFFzMOB.QXI"), "mixed");
    EXPECT_EQ(ReadWholeFile("icons"), std::nullopt);

    ASSERT_TRUE(CreatePathTo("ICONS/new/deep/file") && WriteWholeFile("icons/NEW/file", "x"));
    EXPECT_EQ(here.Read("Icons/new/file"), "x");
    // A path that ends in a slash names a folder, so it cannot be opened for writing.
    EXPECT_FALSE(OpenFile("Icons/folder/", "w"));

    ListingCache cache;
    // Looking names up through a cache or without one must give the same answers.
    for (ListingCache* listings : {&cache, static_cast<ListingCache*>(nullptr)}) {
        EXPECT_EQ(FixPathCase("./icons/New/../mob.qxi", 0, listings), "./Icons/new/../mob.qxi");
        // The first 6 characters, "icons/", are kept as given; only the part after them is
        // corrected.
        EXPECT_EQ(FixPathCase("icons/NEW/", 6, listings), "icons/new/");
        EXPECT_EQ(FixPathCase("icons/none", 0, listings), "");
    }
    EXPECT_EQ(BuildPath(here.Path(), "icons", "NEW/FILE"), here.Path("Icons/new/file"));
    // A path that leads to nothing is returned as it was put together, whereas FixPathCase above
    // gives an empty one.
    EXPECT_EQ(BuildPath("", "icons", "none"), "icons/none");
}

TEST_F(Files, TheRealPathIsWhereOpeningWouldLead) {
    here.Write("game/Save/a", "");
    here.Write("outside/secret", "");
    Link("game/door", "../outside");
    Link("game/dangling", here.Path("outside/new"));
    Link("game/loop", "loop");
    const std::pair<const char*, const char*> cases[] = {
        {"GAME\\save/./A", "game/Save/a"},       {"game/save/new/deeper/", "game/Save/new/deeper"},
        {"game/DOOR/secret", "outside/secret"},  {"game/door/../x", "x"},
        {"game/missing/../door/x", "outside/x"}, {"game/dangling", "outside/new"},
        {"game/.\xFFz./outside", "outside"},
    };
    // A link is followed before the ".." behind it: game/door leads to outside, whose parent is
    // the top folder, so game/door/../x is x and not game/x. Parts that do not exist stay as
    // written.
    for (const auto& [path, real] : cases) EXPECT_EQ(GetRealPath(path), Real(real)) << path;
    // A link to itself never resolves, so the answer is empty.
    EXPECT_EQ(GetRealPath("game/loop/x"), "");
    EXPECT_EQ(GetRealPath("/../.."), "/");

    // The path is resolved before any folder is made, so "detour", which the ".." after it
    // cancels, is not created.
    ASSERT_TRUE(CreatePathTo("game/../detour/../game/made/"));
    EXPECT_TRUE(here.Has("game/made") && !here.Has("detour"));
}

TEST_F(Files, DeletingNeedsAnAbsolutePathAndNeverFollowsALink) {
    test::DebugRecorder bugs;
    here.Write("tree/sub/file", "");
    here.Write("kept/file", "");
    Link("tree/link", "../kept");
    Link("link", "kept");

    EXPECT_FALSE(DeletePath("tree/"));
    EXPECT_THAT(bugs.Take(), HasSubstr("ORVAK Bug: Delete relative path tree/\n"));
    // The slash decides what may be deleted: a folder is refused without one, and the file below
    // is refused with one.
    EXPECT_FALSE(DeletePath(here.Path("tree")));
    EXPECT_FALSE(DeletePath(here.Path("kept/file/")));
    EXPECT_TRUE(DeletePath(here.Path("TREE/")));
    // Only the link goes, although the slashes would normally lead through it to the folder.
    EXPECT_TRUE(DeletePath(here.Path("link//")));
    EXPECT_THAT(ListDir(""), ElementsAre("kept/"));
    EXPECT_TRUE(here.Has("kept/file"));
}

TEST_F(Files, RenamingChangesCaseButReplacesNothing) {
    here.Write("A", "a");
    here.Write("b", "b");
    // "B" finds the existing "b", so the rename would replace another file and is refused.
    EXPECT_FALSE(RenameFile("A", "B"));
    // Source and target both find "A", the same file, so only its case changes.
    EXPECT_TRUE(RenameFile("a", "a"));
    EXPECT_THAT(ListDir(""), ElementsAre("a", "b"));
}

TEST_F(Files, ListingsAreSortedAndWalksTakeFilesBeforeFolders) {
    for (const char* name : {"t/b.txt", "t/A.qx", "t/a/x.txt", "t/C.txt", "t/ab.TXT"}) here.Write(name, "");
    // This link points back to "t", so a walk that followed it would go round without end.
    Link("t/a/back", "..");
    EXPECT_THAT(ListDir("t/"), ElementsAre("A.qx", "a/", "ab.TXT", "b.txt", "C.txt"));
    // The last part is a prefix in any case. It fits "A.qx", "a/" and "ab.TXT", and the limit
    // keeps the first two.
    EXPECT_THAT(ListDir("T/a", 2), ElementsAre("A.qx", "a/"));
    EXPECT_THAT(ListDir("t/*b.t?t"), ElementsAre("ab.TXT", "b.txt"));
    EXPECT_EQ(FindFileInTree("t", "X", ".txt"), "t/a/x.txt");
    EXPECT_EQ(FindFileInTree("t", "none", ".txt"), "");

    struct Collector : WalkFileTree {
        void VisitFile(const std::string& path) override { paths.push_back(path); }
        std::vector<std::string> paths;
    } collector;
    collector.Walk("t/", "", ".txt");
    // "t/a/x.txt" comes last although "a" sorts before "ab.TXT", because a folder's own files are
    // taken before its subfolders.
    EXPECT_THAT(collector.paths, ElementsAre("t/ab.TXT", "t/b.txt", "t/C.txt", "t/a/x.txt"));
}

TEST_F(Files, LineEndsAreReadAndConverted) {
    using namespace std::string_view_literals;
    const std::string path = here.Write("text", "a\r\r\nb\rc\0\nd\r"sv);
    const UniqueFile file = OpenFile(path, "r");
    std::vector<std::string> lines;
    for (std::string line; ReadTextLine(line, file.get());) lines.push_back(line);
    // Reading drops carriage returns, so "b\rc" becomes "bc". The zero byte ends that line, and
    // the line feed after it gives the empty one.
    EXPECT_THAT(lines, ElementsAre("a", "bc", "", "d"));

    ASSERT_TRUE(ConvertLineEnds(path));
    // Converting treats them differently: a lone carriage return becomes a line end, "\r\r\n"
    // becomes a single one, and the zero byte stays.
    EXPECT_EQ(here.Read("text"), "a\nb\nc\0\nd\n"sv);
}

TEST_F(Files, ALockWaitEndsWithTheLockATimeOutOrNotAtAll) {
    const std::string path = here.Write("Save", "");
    const UniqueFile holder = OpenFile(path, "r+");
    const UniqueFile waiter = OpenFile(path, "r+");
    std::vector<LockMode> results;
    const auto request = [&](float seconds) {
        return RequestFileLock(waiter.get(), "SAVE", LockMode::kExclusive, seconds,
                               [&](LockMode mode, LockTicket) { results.push_back(mode); });
    };
    const auto runUntilResults = [&](size_t count) {
        while (results.size() < count) platform::EventLoop::Main().RunOnce();
    };

    ASSERT_TRUE(LockFileExclusive(holder.get(), path));
    // With no time to wait the request fails at once and leaves no ticket to cancel.
    EXPECT_THAT(request(0), testing::FieldsAre(false, kNoLockTicket));
    // A negative time waits without limit. The cancelled request must never call back, or results
    // would hold an extra entry.
    CancelFileLockRequest(request(-1).ticket);
    // This request stays in the queue and gets the lock when the holder lets go.
    EXPECT_FALSE(request(-1).held);
    // This one runs out after a millisecond, while the lock is still held, and reports kNone.
    EXPECT_FALSE(request(0.001f).held);
    runUntilResults(1);
    UnlockFile(holder.get());
    runUntilResults(2);
    EXPECT_THAT(results, ElementsAre(LockMode::kNone, LockMode::kExclusive));

    // The waiter now has the lock exclusively, so even a shared one is refused.
    EXPECT_FALSE(LockFileShared(holder.get(), path));
    UnlockFile(holder.get());
    UnlockFile(waiter.get());
    // The lock file beside "Save" goes away once the lock is released.
    EXPECT_FALSE(here.Has("Save.lk"));
}

}  // namespace
}  // namespace orvak
