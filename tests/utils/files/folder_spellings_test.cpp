#include "utils/files/folder_spellings.h"

#include <gmock/gmock.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/fresh_user.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

namespace fs = std::filesystem;

/// The names that a world looks up, in folders whose names it keeps: each look-up must see the disk as it is at that
/// moment, however recently it changed and whoever changed it.
struct FolderSpellings : testing::Test {
    /// Where opening the path in any case would lead; the path as written where nothing matches.
    std::string Opened(std::string_view path) const { return GetRealPath(path); }
    std::string Real(std::string_view name) const { return QueryCwd() + "/" + std::string(name); }

    /// Made by another process, as by a second world or a tool beside this one.
    void MakeElsewhere(const std::string& name) const {
        const std::string path = Real(name);
        const pid_t maker = fork();
        if (maker == 0) {
            std::ofstream(path.c_str()).put('x');
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(maker, &status, 0), maker);
        ASSERT_TRUE(WIFEXITED(status));
    }

    test::FreshUser here;
};

TEST_F(FolderSpellings, SeeWhatTheWorldItselfMakesAndRemovesAtOnce) {
    here.Write("characters/kept.sav", "");
    ASSERT_EQ(Opened("characters/KEPT.SAV"), Real("characters/kept.sav"));
    // Within one tick of the file system's clock, as many players leave together.
    for (int player = 0; player < 300; ++player) {
        const std::string name = "characters/crowd" + std::to_string(player) + ".sav";
        const std::string shouted = "characters/CROWD" + std::to_string(player) + ".SAV";
        ASSERT_EQ(Opened(shouted), Real(shouted)) << "before it is made";
        ASSERT_TRUE(WriteWholeFile(name, "saved"));
        ASSERT_EQ(Opened(shouted), Real(name));
        ASSERT_EQ(ReadWholeFile(shouted), "saved");
        if (player % 2 == 0) {
            ASSERT_TRUE(RemoveFile(name));
            ASSERT_EQ(Opened(shouted), Real(shouted)) << "once it is removed";
        }
    }
}

TEST_F(FolderSpellings, SeeWhatAnotherProcessMakesAndTheLowestOfSeveralCases) {
    here.Write("characters/Zed.sav", "");
    ASSERT_EQ(Opened("characters/zed.SAV"), Real("characters/Zed.sav"));
    MakeElsewhere("characters/new.sav");
    EXPECT_EQ(Opened("characters/NEW.sav"), Real("characters/new.sav"));

    // Names that differ only in case: the lowest, and the next one once it goes.
    MakeElsewhere("characters/ZED.sav");
    EXPECT_EQ(Opened("characters/zed.sav"), Real("characters/ZED.sav"));
    fs::rename(Real("characters/ZED.sav"), Real("characters/zeD.sav"));
    EXPECT_EQ(Opened("characters/zed.sav"), Real("characters/Zed.sav"));
    fs::remove(Real("characters/Zed.sav"));
    EXPECT_EQ(FindFileIgnoreCase("characters/ZED.SAV"), "characters/zeD.sav");
}

TEST_F(FolderSpellings, FollowAFolderThatIsRenamedRemovedOrReplaced) {
    here.Write("game/saves/Old.sav", "");
    ASSERT_EQ(Opened("game/SAVES/old.sav"), Real("game/saves/Old.sav"));

    // The folder itself, and then the one above it, are renamed and new ones of the same names made.
    fs::rename(Real("game/saves"), Real("game/moved"));
    here.Write("game/saves/New.sav", "");
    EXPECT_EQ(Opened("game/saves/old.sav"), Real("game/saves/old.sav"));
    EXPECT_EQ(Opened("game/saves/new.sav"), Real("game/saves/New.sav"));
    EXPECT_EQ(Opened("game/moved/old.sav"), Real("game/moved/Old.sav"));
    fs::rename(Real("game"), Real("renamed"));
    here.Write("game/saves/Third.sav", "");
    EXPECT_EQ(Opened("game/saves/new.sav"), Real("game/saves/new.sav"));
    EXPECT_EQ(Opened("game/saves/third.sav"), Real("game/saves/Third.sav"));
    EXPECT_EQ(Opened("renamed/saves/NEW.sav"), Real("renamed/saves/New.sav"));

    // Removed and made again, over and over, where the new folder may take the old one's number on the disk.
    for (int round = 0; round < 20; ++round) {
        const std::string name = "game/saves/Round" + std::to_string(round);
        fs::remove_all(Real("game/saves"));
        here.Write(name, "");
        ASSERT_EQ(Opened("game/saves/third.sav"), Real("game/saves/third.sav")) << round;
        ASSERT_EQ(Opened(AsciiLowered(name)), Real(name)) << round;
    }
}

TEST_F(FolderSpellings, StayTrueAcrossManyFoldersAndMoreChangesThanAreReported) {
    // More folders than are kept, each changed after it was looked in.
    for (int pass = 0; pass < 2; ++pass) {
        for (int folder = 0; folder < 100; ++folder) {
            const std::string name = "many/f" + std::to_string(folder) + "/Pass" + std::to_string(pass);
            here.Write(name, "");
            ASSERT_EQ(Opened(AsciiLowered(name)), Real(name));
        }
    }
    // More changes at once than the system holds reports of.
    ASSERT_EQ(Opened("flood/none"), Real("flood/none")) << "the folder is missing";
    fs::create_directory(Real("flood"));
    ASSERT_EQ(Opened("flood/none"), Real("flood/none"));
    for (int file = 0; file < 20000; ++file) std::ofstream(Real("flood/F" + std::to_string(file)).c_str());
    fs::remove(Real("flood/F0"));
    EXPECT_EQ(Opened("flood/f19999"), Real("flood/F19999"));
    EXPECT_EQ(Opened("flood/f0"), Real("flood/f0"));
}

/// The heap in use, in bytes.
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

TEST_F(FolderSpellings, KeepNoMoreNamesThanTheBoundAsAFolderFillsUp) {
    // A folder that a world saves each new player in: its names come by report, a batch between two look-ups, past
    // what is kept of any folder, and are still found once it is read each time.
    constexpr int kFiles = 520'000;
    constexpr int kBatch = 4'000;
    fs::create_directory(Real("players"));
    ASSERT_EQ(Opened("players/none"), Real("players/none"));
    const size_t before = HeapInUse();
    for (int file = 0; file < kFiles; ++file) {
        std::ofstream(Real("players/Player" + std::to_string(file)).c_str());
        if (file % kBatch == 0) {
            ASSERT_EQ(Opened("players/none"), Real("players/none"));
        }
    }
    EXPECT_EQ(Opened("players/player0"), Real("players/Player0"));
    EXPECT_EQ(Opened("players/PLAYER519999"), Real("players/Player519999"));
    EXPECT_LT(HeapInUse(), before + 8 * 1024 * 1024);
}

}  // namespace
}  // namespace orvak
