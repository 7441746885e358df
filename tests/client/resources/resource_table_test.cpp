/*
 * Checks the client's table of resource records together with the cache files behind it: what is
 * asked for and what is found in the cache, how stray caches are merged at opening, and when the
 * login's required files count as received. Most tests build a ResourceTable on the fixture's
 * ClientWorld and call it directly, with no server. A test that opens the same cache twice closes
 * it in between, since the second table has to find what the first one wrote.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/recording_client.h"
#include "client/resources/resource_table.h"
#include "client/zalk_client_core.h"
#include "support/debug_recorder.h"
#include "support/temp_folder.h"

namespace orvak::client {
namespace {

constexpr EffectFlags kAllEffects = {EffectFlag::kGraphics, EffectFlag::kMusic, EffectFlag::kSound};

struct Resources : testing::Test {
    std::string CachePath() const { return folder.Path("orvak.rsc"); }
    /// A cache beside the main one that holds one file, as another client process leaves it.
    uint32_t WriteCache(const std::string& name, std::string_view contents, RscType type) {
        Cache other;
        other.Open(folder.Path(name));
        const std::optional<uint32_t> crc = other.AddBytes(AsBytes(contents), "made.dmi", type);
        other.Close();
        return crc.value_or(0);
    }
    // The view does not copy, so the text has to outlive it.
    static ByteView AsBytes(std::string_view text) {
        return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    }

    test::TempFolder folder;
    ClientWorld world;
};

TEST_F(Resources, AFileFetchedOnceComesFromTheCacheAtTheNextLogin) {
    uint32_t crc = 0;
    {
        ResourceTable first(world);
        ASSERT_TRUE(first.OpenCache(CachePath()));
        crc = first.MainCache().AddBytes(AsBytes("pixels"), "a.png", RscType::kPng).value();
        // The file was added only to learn its CRC; without its entry the record below starts out
        // missing.
        first.MainCache().RemoveEntry(*first.MainCache().FindByCrc(crc));
        ClientResource* record = first.Add(0, crc, RscType::kPng);
        EXPECT_TRUE(record->flags.Has(ResourceFlag::kRequested));
        EXPECT_EQ(first.Wanted(), std::vector<uint32_t>{0});

        // The transfer writes it into the cache, and the record learns that it has arrived.
        ASSERT_TRUE(first.MainCache().AddBytes(AsBytes("pixels"), "a.png", RscType::kPng));
        first.FileReceived(crc, true);
        EXPECT_FALSE(record->flags.Has(ResourceFlag::kMissing));
        EXPECT_TRUE(first.Wanted().empty());
        first.CloseCache();
    }
    // Cleared, so that the last check of this test can only be failed by the second table.
    world.pendingRequest = false;
    ResourceTable second(world);
    ASSERT_TRUE(second.OpenCache(CachePath()));
    ClientResource* again = second.Add(0, crc, RscType::kPng);
    EXPECT_FALSE(again->flags.Has(ResourceFlag::kRequested));
    // Add is given no name, so this one was read from the cache entry.
    EXPECT_EQ(again->fileName, "a.png");
    EXPECT_FALSE(world.pendingRequest);
}

TEST_F(Resources, AnEntryOfTheSameContentsAndAnotherTypeIsDroppedAndTheFileAskedFor) {
    ResourceTable table(world);
    ASSERT_TRUE(table.OpenCache(CachePath()));
    const uint32_t crc = table.MainCache().AddBytes(AsBytes("noise"), "a.ogg", RscType::kSound).value();
    ClientResource* record = table.Add(3, crc, RscType::kPng);
    EXPECT_TRUE(record->flags.Has(ResourceFlag::kMissing));
    // The CRC alone does not make a match: the cached sound cannot serve as a picture, and the
    // entry goes to make room for the right one.
    EXPECT_EQ(table.MainCache().FindByCrc(crc), nullptr);
    // Records are placed by id: adding id 3 to an empty table makes the count 4, and ids 0 to 2
    // stay null. Code that walks the ids has to expect that.
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.Get(1), nullptr);
}

TEST_F(Resources, MergesTheNumberedCachesOfOtherClientsWhenItOpens) {
    const uint32_t crc = WriteCache("orvak.12.rsc", "icon", RscType::kIcon);
    // "x1" is not a number, so this file is not taken for a stray cache and has to stay untouched.
    WriteCache("orvak.x1.rsc", "other", RscType::kIcon);
    ResourceTable table(world);
    ASSERT_TRUE(table.OpenCache(CachePath()));
    EXPECT_NE(table.MainCache().FindByCrc(crc), nullptr);
    EXPECT_FALSE(folder.Has("orvak.12.rsc"));
    EXPECT_TRUE(folder.Has("orvak.x1.rsc"));
}

TEST_F(Resources, MergesAStrayCopyOfTheCacheWithItsEncipheredEntriesOnce) {
    const uint32_t picture = WriteCache("made.rsc", "pixels", RscType::kPng);
    const uint32_t sound = WriteCache("made.rsc", "noise", RscType::kSound);
    {
        ResourceTable first(world);
        ASSERT_TRUE(first.OpenCache(CachePath()));
        // Both WriteCache calls above went into the one file, hence two entries.
        ASSERT_EQ(first.ImportCacheFile(folder.Path("made.rsc")), 2u);
        first.CloseCache();
    }
    // What a client that found the cache locked leaves: the whole file under a numbered name.
    std::filesystem::rename(CachePath(), folder.Path("orvak.1.rsc"));

    test::DebugRecorder bugs;
    ResourceTable table(world);
    ASSERT_TRUE(table.OpenCache(CachePath()));
    // The merge must not take an enciphered entry for a damaged one, which would be reported here.
    EXPECT_EQ(bugs.Take(), "");
    EXPECT_FALSE(folder.Has("orvak.1.rsc"));
    for (const auto& [crc, type, contents] :
         {std::tuple(picture, RscType::kPng, "pixels"), std::tuple(sound, RscType::kSound, "noise")}) {
        const CacheEntry* entry = table.MainCache().FindByCrc(crc);
        ASSERT_NE(entry, nullptr);
        // The stored type is the enciphered one while ReadContents gives the plain bytes, so the
        // entries came over without being enciphered a second time.
        EXPECT_EQ(entry->type, EncipheredRscType(type));
        EXPECT_EQ(table.MainCache().ReadContents(*entry),
                  std::vector<uint8_t>(contents, contents + std::strlen(contents)));
    }
}

TEST_F(Resources, AStrayWithADamagedEntryIsMergedOnceAndReportedOnce) {
    const uint32_t kept = WriteCache("orvak.2.rsc", "kept", RscType::kOther);
    WriteCache("orvak.2.rsc", "broken", RscType::kOther);
    std::string stray = folder.Read("orvak.2.rsc");
    // The new text has the same length, so the layout of the file holds and only the contents no
    // longer fit their CRC.
    stray.replace(stray.find("broken"), 6, "BROKEN");
    folder.Write("orvak.2.rsc", stray);

    test::DebugRecorder bugs;
    // One expectation for each opening: the first reports the damaged entry, the second has
    // nothing left to report.
    const std::vector<testing::Matcher<std::string>> reports = {
        testing::HasSubstr("Removing corrupt rsc entry 'made.dmi'\n"), testing::IsEmpty()};
    for (const testing::Matcher<std::string>& reported : reports) {
        ResourceTable table(world);
        ASSERT_TRUE(table.OpenCache(CachePath()));
        EXPECT_THAT(bugs.Take(), reported);
        // The stray is deleted although one of its entries was bad; if it stayed, every opening
        // would merge and report it again.
        EXPECT_FALSE(folder.Has("orvak.2.rsc"));
        EXPECT_NE(table.MainCache().FindByCrc(kept), nullptr);
        EXPECT_EQ(table.MainCache().GetEntryCount(), 1u);
        table.CloseCache();
    }
}

// A cache folder that cannot be written, as in a read-only or full home (here a file stands where the folder would
// be), or no user folder at all: what arrives is kept for the session, and the player hears once that nothing stays.
TEST_F(Resources, WhereNoCacheCanBeWrittenWhatArrivesIsKeptForTheSession) {
    folder.Write("cache", "not a folder");
    test::RecordingClient front;
    ResourceTable& table = front.Core()->resources;
    // The first two paths cannot be written and the last one can; OpenCache succeeds for all
    // three, so callers need no separate way for a session without a cache file.
    for (const std::string& path : {folder.Path("cache/orvak.rsc"), std::string(), CachePath()}) {
        test::DebugRecorder bugs;
        ASSERT_TRUE(table.OpenCache(path)) << path;
        const std::optional<uint32_t> crc = table.MainCache().AddBytes(AsBytes("pixels"), "a.png", RscType::kPng);
        ASSERT_TRUE(crc) << path;
        EXPECT_NE(table.FindEntry(*crc), nullptr) << path;
        EXPECT_EQ(bugs.Take(), "") << path;
        table.CloseCache();
    }
    // Exactly one line for two openings that failed to get a file, so the notice is not repeated.
    EXPECT_THAT(front.console, testing::ElementsAre(testing::HasSubstr("kept until the client closes")));
    EXPECT_TRUE(folder.Has("orvak.rsc")) << "a cache that can be written is kept";
}

TEST(ResourceNames, StrayCachesAreOrvakDigitsAndRsc) {
    EXPECT_TRUE(ResourceTable::IsStrayCacheName("orvak.12.rsc"));
    EXPECT_TRUE(ResourceTable::IsStrayCacheName("ORVAK.3.RSC"));
    EXPECT_FALSE(ResourceTable::IsStrayCacheName("orvak.rsc"));
    EXPECT_FALSE(ResourceTable::IsStrayCacheName("orvak.a1.rsc"));
    EXPECT_FALSE(ResourceTable::IsStrayCacheName("orvak.1.zip"));
}

// The record's own name is taken if it is safe, then the cache entry's, and last "file" with the
// type's extension. With "/etc/passwd" and "../../.bashrc" both are refused, which leaves
// "file.png"; with "../up.png" the entry's "kept.png" is used.
TEST(ResourceNames, AFileIsShownUnderASafeNameOnly) {
    CacheEntry entry;
    entry.type = RscType::kPng;
    entry.name = "../../.bashrc";
    EXPECT_EQ(ResourceTable::ShownName("picture.png", entry), "picture.png");
    EXPECT_EQ(ResourceTable::ShownName("/etc/passwd", entry), "file.png");
    entry.name = "kept.png";
    EXPECT_EQ(ResourceTable::ShownName("../up.png", entry), "kept.png");
}

TEST_F(Resources, FindsByNameOnlyWhenOneRecordHasIt) {
    ResourceTable table(world);
    // The CRCs are 100, 101 and 102, so that FindIndex, which searches by CRC, cannot pass by
    // returning its argument.
    for (uint32_t id = 0; id < 3; ++id) table.Add(id, 100 + id, RscType::kPng);
    table.Get(0)->fileName = "a.png";
    table.Get(1)->fileName = "b.png";
    table.Get(2)->fileName = "b.png";
    EXPECT_EQ(table.FindByName("a.png"), 0u);
    // Two records share the name, and picking either could hand out the wrong file, so the result
    // is the same as for no match.
    EXPECT_EQ(table.FindByName("b.png"), kNoClientId);
    EXPECT_EQ(table.FindIndex(102), 2u);
}

TEST_F(Resources, AsksFirstForWhatIsUsedAndNeverForWhatCannotBeShown) {
    ResourceTable table(world);
    ClientResource* icon = table.Add(0, 1, RscType::kIcon);
    ClientResource* sound = table.Add(1, 2, RscType::kSound);
    ClientResource* font = table.Add(2, 3, RscType::kFont);
    const PreloadSettings preload;
    // A higher number is asked for sooner and 0 means not at all. An icon that is merely announced
    // has 3, and registering it as used adds 10.
    EXPECT_EQ(table.RequestPriority(0, *icon, kAllEffects, preload), 3);
    table.RegisterIcon(0);
    EXPECT_EQ(table.RequestPriority(0, *icon, kAllEffects, preload), 13);
    EXPECT_EQ(table.RequestPriority(1, *sound, EffectFlag::kGraphics, preload), 0);
    // A font has a high priority even with no effects supported, unlike the sound above, which has
    // 0 for a client with graphics only.
    EXPECT_EQ(table.RequestPriority(2, *font, {}, preload), 11);
    EXPECT_EQ(table.RequestPriority(1, *sound, kAllEffects, {.preload = false}), 0);
    EXPECT_EQ(table.RequestPriority(1, *sound, kAllEffects, {.limit = 1}), 0);
}

TEST_F(Resources, ATemporaryFileInUseIsNeverHandedOutAgain) {
    ResourceTable table(world);
    std::vector<std::FILE*> held;
    for (int index = 0; index < 21; ++index) held.push_back(table.AcquireTempFile());
    // Sorting puts equal pointers side by side, so adjacent_find sees any file that was handed out
    // twice.
    std::ranges::sort(held);
    EXPECT_EQ(std::ranges::adjacent_find(held), held.end());
    EXPECT_EQ(table.TempFileSlots(), 21u);
    table.ReleaseTempFile(held[4]);
    // With all 21 slots taken, the released file is the only free one and has to come back. After
    // the sort, held[4] is any one of them, not the fifth acquired.
    EXPECT_EQ(table.AcquireTempFile(), held[4]);
}

TEST_F(Resources, ReportsThatTheRequiredFilesArrivedOnceTheLastOneHas) {
    test::DebugRecorder debug;
    ResourceTable table(world);
    std::vector<std::pair<bool, bool>> told;
    table.events.required = [&](bool requested, bool duringSplash) { told.emplace_back(requested, duringSplash); };
    table.waitRequested = table.waiting = true;
    table.Add(0, 11, RscType::kPng);
    table.CheckRequired(false);
    // Record 0 has no file yet, so the check reports nothing and the wait goes on.
    EXPECT_TRUE(told.empty());
    // No further call of CheckRequired is needed: the arrival of the last missing file makes the
    // report by itself.
    table.FileReceived(11, false);
    EXPECT_THAT(told, testing::ElementsAre(std::pair(true, false)));
    EXPECT_EQ(debug.Take(), "Required resources received.\n");
}

TEST_F(Resources, WhileTheSplashHoldsTheLoginTheFrontEndIsToldAndTheWorldOnlyAfterIt) {
    test::DebugRecorder debug;
    ResourceTable table(world);
    std::vector<std::pair<bool, bool>> told;
    table.events.required = [&](bool requested, bool duringSplash) { told.emplace_back(requested, duringSplash); };
    table.waitRequested = table.waiting = table.splashDelay = true;
    // The table has no records, so nothing is missing and the splash alone holds the login back.
    table.CheckRequired(false);
    EXPECT_EQ(debug.Take(), "");
    table.splashDelay = false;
    table.CheckRequired(true);
    // The first pair is the notice during the splash, with no request to the world; the second
    // comes when the splash is over, and the debug line goes with it.
    EXPECT_THAT(told, testing::ElementsAre(std::pair(false, true), std::pair(true, false)));
    EXPECT_EQ(debug.Take(), "Required resources received.\n");
}

}  // namespace
}  // namespace orvak::client
