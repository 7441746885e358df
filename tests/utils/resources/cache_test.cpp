/*
 * Exercises Cache on real files in a folder of the test's own, from single entries to purging,
 * compacting, copying and locking. Entries are found by name or by the CRC of their data, which
 * also tells sound data from damaged. The fixture opens a.rsc, and many tests load or open it
 * again to check what reached the disk and not just what is in memory. The recorder collects the
 * reports that Cache makes, so a test can require a certain message or none. Several tests damage,
 * cut or lock the file first and then check which entries are left and whether adding still works.
 */
#include "utils/resources/cache.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/debug_recorder.h"
#include "support/fault_runs.h"
#include "support/fresh_user.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

uint32_t CrcOf(std::string_view data) {
    // There is no final step after the update, so empty data keeps the start value, 0xFFFFFFFF, as
    // a later check expects.
    return Crc32Update(kCrc32Start, data);
}

std::optional<std::string> ContentsOf(Cache& cache, std::string_view name) {
    const CacheEntry* entry = cache.FindByName(name);
    // A missing entry and one that cannot be read both give nothing, so a caller cannot tell them
    // apart here.
    const auto bytes = entry ? cache.ReadContents(*entry) : std::nullopt;
    return bytes ? std::optional(std::string(AsText(*bytes))) : std::nullopt;
}

struct Caches : testing::Test {
    Caches() { cache.Open("a.rsc"); }

    CacheEntry& Add(std::string_view name, std::string_view data, RscType type = RscType::kOther) {
        // AddBytes answers with a CRC, by which the entry is then looked up. If the cache refuses
        // the data, value() throws. The reference is to the cache's own entry and must not be used
        // after that entry is removed.
        return *cache.FindByCrc(cache.AddBytes(AsBytes(data), name, type).value());
    }
    // Overwrites the first byte of the data behind the entry's back, so the data no longer fits
    // its CRC. The data must not be empty or start with "?".
    void Damage(const CacheEntry& entry) { ASSERT_TRUE(WriteAt(cache.Stream(), entry.DataPosition(), AsBytes("?"))); }

    // The order matters: members are destroyed in reverse, so the cache goes first, while its
    // folder and the recorder still exist.
    test::FreshUser here;
    test::DebugRecorder bugs;
    Cache cache;
};

TEST_F(Caches, StoreEachContentOnceInTheAgreedLayout) {
    // Opening alone creates no file; the first entry does.
    EXPECT_FALSE(here.Has("a.rsc"));
    const std::string data(100, 'x');
    const CacheEntry& entry = Add("a.png", data, RscType::kPng);
    // The same data under another name gives the entry that is already there.
    EXPECT_EQ(&Add("other", data), &entry);

    const std::string file = here.Read("a.rsc");
    ByteReader reader(file);
    // The length counts what comes after the block's header: 1 byte, four numbers of 4 bytes, 6
    // for "a.png" with its zero byte and 100 of data, 123 in all. Only one of the two bytes read
    // next is part of it.
    EXPECT_EQ(reader.ReadU32(), 123u);
    EXPECT_EQ(reader.ReadText(2), "\1\6");
    EXPECT_EQ(reader.ReadU32(), CrcOf(data));
    EXPECT_NE(reader.ReadU32(), 0u);
    EXPECT_EQ(reader.ReadU32(), 0u);
    EXPECT_EQ(reader.ReadU32(), 100u);
    EXPECT_EQ(reader.ReadCString(), "a.png");
    EXPECT_EQ(AsText(reader.Rest()), data);

    EXPECT_EQ(Add("empty", "").crc, 0xFFFFFFFF);
    // The name in capitals has to lead to the same file.
    cache.Open("A.RSC");
    EXPECT_EQ(ContentsOf(cache, "a.png"), data);
    EXPECT_EQ(ContentsOf(cache, "empty"), "");
}

TEST_F(Caches, AResetOneIsAsNewAndKeepsItsFile) {
    Add("a.png", "data");
    cache.SetBatchMode();
    cache.Reset();
    EXPECT_FALSE(cache.IsOpen());
    EXPECT_EQ(cache.Name(), "");
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    EXPECT_TRUE(cache.GetFlags().IsEmpty());
    cache.Open("a.rsc");
    EXPECT_EQ(ContentsOf(cache, "a.png"), "data");
}

TEST_F(Caches, ImportByNameReadsAFileOnlyWhenItHasChanged) {
    // Writes the source anew each time but passes the time along, so a test can change the data
    // without seeming to.
    const auto import = [&](std::string_view data, int32_t time) {
        return cache.AddFileByName(here.Write("source", data), "name", RscType::kOther, time, data.size());
    };
    // With this value for the time nothing is added, even though the file exists.
    EXPECT_EQ(import("one", Cache::kLookUpOnly), std::nullopt);
    EXPECT_EQ(import("one", 1), CrcOf("one"));
    Add("after", "keeps the block from growing");
    // Time and size are the same as before, so the file is not read and the old CRC comes back
    // although the data differs.
    EXPECT_EQ(import("two", 1), CrcOf("one"));
    // A new size alone is enough for the file to be read, and so is a new time in the next check.
    // The six bytes do not fit where "one" was, with another entry right behind it.
    EXPECT_EQ(import("longer", 1), CrcOf("longer"));
    EXPECT_EQ(import("", 2), CrcOf(""));

    // The source is empty by now, so 0 of the 50 promised bytes can be read and nothing is added.
    EXPECT_EQ(cache.AddFileByName("source", "short", RscType::kOther, 1, 50), std::nullopt);
    EXPECT_EQ(bugs.Take(), "BUG: Error reading cache data for short (0/50)\n");
    cache.Load();
    // "name" was replaced rather than added again, and the failed import left no entry.
    EXPECT_EQ(cache.GetEntryCount(), 2u);
}

TEST_F(Caches, DataInPiecesIsVerifiedByItsLastPiece) {
    CacheEntry* entry = cache.AddEntry("good", RscType::kOther, 4, CrcOf("abcd"), CacheEntryFlag::kReceiving);
    ASSERT_TRUE(cache.WriteEntryData(*entry, AsBytes("ab"), 0));
    // An entry that is still arriving does not count as present, but the purge below must not drop
    // it either.
    EXPECT_FALSE(cache.TouchByCrc(CrcOf("abcd"), /*pin=*/false));
    EXPECT_EQ(cache.Purge(true), 0u);
    // These two bytes at offset 2 complete the 4 that were announced, which sets off the check of
    // the CRC and clears the flag.
    ASSERT_TRUE(cache.WriteEntryData(*entry, AsBytes("cd"), 2));
    EXPECT_TRUE(entry->flags.IsEmpty());

    // The first piece has the right length but not the CRC of 1; the second has 8 bytes for an
    // entry of 4. Either way the entry is removed.
    for (const std::string_view piece : {"wxyz", "too long"}) {
        EXPECT_FALSE(cache.WriteEntryData(*cache.AddEntry("bad", RscType::kOther, 4, 1), AsBytes(piece), 0));
        EXPECT_THAT(bugs.Take(), HasSubstr("Removed corrupted file 'bad' from cache"));
    }
    cache.Load();
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(ContentsOf(cache, "good"), "abcd");
}

TEST_F(Caches, DataOfUnknownSizeIsKeptOnceOrNotAtAll) {
    const auto begin = [&](std::string_view data) -> CacheEntry& {
        CacheEntry* entry = cache.BeginEntry("made", RscType::kIcon);
        // The data goes straight to the stream where BeginEntry left it, and its length is known
        // only once EndEntry is called.
        EXPECT_TRUE(WriteBytes(cache.Stream(), AsBytes(data)));
        return *entry;
    };
    CacheEntry& first = begin("data");
    // While an entry is open the end of the file belongs to it, so adding another is refused.
    EXPECT_EQ(cache.AddBytes(AsBytes("would land inside it"), "", RscType::kOther), std::nullopt);
    EXPECT_EQ(cache.EndEntry(first), CrcOf("data"));
    const std::string file = here.Read("a.rsc");

    // Known data gives its CRC again, but the second copy is dropped, so the file must come out
    // unchanged below.
    EXPECT_EQ(cache.EndEntry(begin("data")), CrcOf("data"));
    cache.RemoveEntry(begin("abandoned"));
    // Never ended. Opening the file again has to get rid of it.
    begin("forgotten");
    cache.Open("a.rsc");
    EXPECT_EQ(here.Read("a.rsc"), file);
    EXPECT_EQ(ContentsOf(cache, "made"), "data");
}

TEST_F(Caches, TouchingVerifiesOnlyOldEntriesAndSparesPinnedOnes) {
    CacheEntry& loose = Add("loose", "1");
    CacheEntry& pinned = Add("pinned", "2");
    CacheEntry& sound = Add("sound", "3");
    Damage(loose);
    Damage(pinned);
    // The data is damaged already, but a new entry is not checked when touched.
    EXPECT_TRUE(cache.TouchByCrc(CrcOf("1"), false));

    // Makes all three old, so that the next touch verifies them.
    loose.time = pinned.time = sound.time = 0;
    EXPECT_FALSE(cache.TouchByCrc(CrcOf("1"), false));
    // This touch pins the entry, so it is kept and marked as corrupt, where the loose one was
    // removed.
    EXPECT_FALSE(cache.TouchByCrc(CrcOf("2"), true));
    EXPECT_TRUE(cache.TouchByCrc(CrcOf("3"), false));
    EXPECT_EQ(bugs.Take(),
              "BUG: Removing corrupt rsc entry 'loose'\n"
              "BUG: rsc entry 'pinned' is corrupt.  A clean compile is necessary.\n");
    // The sound entry has a new time and will not be verified again at once.
    EXPECT_TRUE(pinned.flags.Has(CacheEntryFlag::kCorrupt) && sound.time != 0);
    EXPECT_EQ(cache.GetEntryCount(), 2u);
}

TEST_F(Caches, DifferentBytesWithOneCrcAreAConflict) {
    // The CRC's own polynomial, added to a text, leaves its CRC as it was.
    here.Write("in/a", std::string(5, '\0'));
    here.Write("in/sub/b", std::string("\1\0\0\0\xAF", 5));
    EXPECT_FALSE(cache.ImportFolder("in/"));
    EXPECT_EQ(bugs.Take(), "BUG: Resource conflict: files b and a have the same CRC!\n");
    // Both files stay in the cache although they share a CRC; the conflict is reported but does
    // not undo the import.
    EXPECT_EQ(cache.GetEntryCount(), 2u);
}

TEST_F(Caches, SurvivePurgeAndCompactionIntact) {
    // Every entry gets its own length and its own byte, so data moved to a wrong place would be
    // noticed.
    const auto dataOf = [](int i) { return std::string(i * 997, static_cast<char>(i)); };
    uint64_t keptLength = 0;
    for (int i = 1; i <= 60; ++i) {
        CacheEntry& entry = Add(std::to_string(i), dataOf(i));
        // Of 60 entries, 20 are pinned and old, 20 are old only and 20 are new. The old ones
        // without a pin are dropped, and with the nameless entry below that makes 21.
        if (i % 3 == 1) cache.TouchByCrc(entry.crc, /*pin=*/true);
        if (i % 3 != 0) entry.time = 0;
        if (i % 3 != 2) keptLength += kBlockHeaderSize + entry.Length();
    }
    Add("", "nameless").time -= 301;

    EXPECT_EQ(cache.Purge(/*purgeUnnamed=*/true), 21u);
    // The size is exactly that of the kept blocks, so no gaps are left after the purge.
    EXPECT_EQ(FileSize("a.rsc"), keptLength);
    EXPECT_EQ(cache.Purge(true), 0u);
    // The first pass reads through the positions in memory, the second through those found when
    // the file is opened again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1; i <= 60; ++i) {
            EXPECT_EQ(ContentsOf(cache, std::to_string(i)), i % 3 == 2 ? std::nullopt : std::optional(dataOf(i)));
        }
        cache.Open("a.rsc");
    }
    EXPECT_EQ(bugs.Take(), "");
}

TEST_F(Caches, PastTheirBoundDropTheOldestEntriesThatArePinnedSparedOrArrivingNone) {
    const auto dataOf = [](int i) { return std::string(1000, static_cast<char>('a' + i)); };
    for (int i = 0; i < 10; ++i) {
        CacheEntry& entry = Add(std::to_string(i), dataOf(i));
        // Later entries get earlier times, so the order of age is the reverse of the order in the
        // file.
        entry.time = 100 - i * 10;
        if (i == 7) cache.TouchByCrc(entry.crc, /*pin=*/true);
    }
    const uint64_t entryLength = cache.FindByName("0")->Length();
    const auto sparedSix = [](const CacheEntry& entry) { return entry.name == "6"; };
    const uint64_t full = FileSize("a.rsc");
    // A file of just the allowed size is left alone.
    EXPECT_EQ(cache.ShrinkTo(full, 0, sparedSix), 0u);

    // The oldest go first, whatever the order they came in: 9 and 8, then 5 and 4 past the pinned and the spared.
    EXPECT_EQ(cache.ShrinkTo(full - 1, 6 * entryLength, sparedSix), 4u);
    // The second argument counts entries without their block headers, so the file is larger than
    // it by six headers.
    EXPECT_EQ(FileSize("a.rsc"), 6 * (kBlockHeaderSize + entryLength));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 10; ++i) {
            const bool kept = i < 4 || i == 6 || i == 7;
            EXPECT_EQ(ContentsOf(cache, std::to_string(i)), kept ? std::optional(dataOf(i)) : std::nullopt) << i;
        }
        cache.Open("a.rsc");
    }

    // An entry on its way is neither dropped nor moved, nor is the file compacted under it.
    cache.TouchByCrc(CrcOf(dataOf(7)), /*pin=*/true);
    const std::string arriving = "arriving";
    ASSERT_NE(cache.AddEntry("in", RscType::kOther, 8, CrcOf(arriving), CacheEntryFlag::kReceiving), nullptr);
    const uint32_t position = cache.FindByCrc(CrcOf(arriving))->blockPosition;
    // Nothing is spared now, so 0 to 3 and 6 go. The pinned 7 and the arriving entry stay even
    // with a bound of 0.
    EXPECT_EQ(cache.ShrinkTo(0, 0, [](const CacheEntry&) { return false; }), 5u);
    ASSERT_NE(cache.FindByCrc(CrcOf(arriving)), nullptr);
    EXPECT_EQ(cache.FindByCrc(CrcOf(arriving))->blockPosition, position);
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    EXPECT_EQ(bugs.Take(), "");
}

TEST_F(Caches, AFailingDiskKeepsEveryEntryAndAddsTheNewOneWholeOrNotAtAll) {
    const std::string kept(3000, 'k');
    const std::string fresh(9000, 'f');
    Add("kept.png", kept, RscType::kPng);
    const std::string before = here.Read("a.rsc");
    // Each run starts from the same file, saves with a fault injected and then checks what the
    // file holds.
    const test::FaultTally tally = test::RunWithEveryFault({
        .restore =
            [&] {
                here.Write("a.rsc", before);
                cache.Open("a.rsc");
            },
        .save = [&] { return cache.AddBytes(AsBytes(fresh), "fresh.png", RscType::kPng).has_value(); },
        .check =
            [&](const std::string& fault, bool saved) {
                // A second Cache reads the file, so entries that the first one has only in memory
                // cannot hide a loss.
                Cache reopened;
                reopened.Open("a.rsc");
                EXPECT_EQ(ContentsOf(reopened, "kept.png"), kept) << fault;
                const std::optional<std::string> added = ContentsOf(reopened, "fresh.png");
                // After a reported success the entry must be there in full. After a failure it may
                // be absent or whole, but not partial.
                EXPECT_TRUE(saved ? added == fresh : !added || added == fresh) << fault;
                bugs.Take();
            },
    });
    // Guards against a run that injects hardly anything and so proves nothing.
    EXPECT_GT(tally.faults, 4);
    std::printf("resource cache: %d faults injected in %d runs\n", tally.faults, tally.runs);
}

TEST(CachePurge, IsStricterForBigOrSlowCaches) {
    constexpr uint32_t kMebibyte = 1 << 20;
    // The first argument is the age asked for, and the others can only lower it. At 512 MiB 30
    // stays 30, at 600 MiB it is cut to 25 and at 1600 MiB to 0, while an age of 3 is already low
    // enough at 1100 MiB.
    EXPECT_EQ(LimitPurgeAge(30, 512 * kMebibyte, 60000, 5), 30);
    EXPECT_EQ(LimitPurgeAge(30, 600 * kMebibyte, 1, 0), 25);
    EXPECT_EQ(LimitPurgeAge(30, 1, 1, 11), 15);
    EXPECT_EQ(LimitPurgeAge(3, 1100 * kMebibyte, 1, 0), 3);
    EXPECT_EQ(LimitPurgeAge(30, 1600 * kMebibyte, 1, 0), 0);
    EXPECT_EQ(LimitPurgeAge(30, 1, 60001, 0), 0);
}

TEST_F(Caches, ACompactionThatCannotFinishDoesNotStart) {
    CacheEntry& first = Add("first", "1");
    Add("second", "2");
    // Leaves a gap at the front, so there is something to compact.
    cache.RemoveEntry(first);
    // Adds a block whose length is 1, too short to hold an entry. Compaction has to find it before
    // it moves anything, since the file must stay byte for byte the same.
    const std::string file = here.Read("a.rsc") + std::string("\1\0\0\0\1x", 6);
    here.Write("a.rsc", file);
    EXPECT_FALSE(cache.Compact());
    EXPECT_THAT(bugs.Take(), HasSubstr("exception compacting cache"));
    EXPECT_EQ(here.Read("a.rsc"), file);
}

TEST_F(Caches, CutOrCorruptedAnywhereAreRefusedOrRepaired) {
    const std::string_view contents[] = {"hole", "first data", "second", "third and last"};
    for (const std::string_view data : contents) Add(data.substr(0, 3), data);
    // Leaves a free block in the file, so the damage below also hits one of those.
    cache.RemoveEntry(*cache.FindByName("hol"));
    cache.Close();
    const std::string sound = here.Read("a.rsc");

    std::vector<std::string> variants;
    for (size_t i = 0; i < sound.size(); ++i) {
        variants.push_back(sound.substr(0, i));
        // For each byte this flips its lowest bit, flips all its bits, and makes it zero, as a
        // byte combined with itself gives 0. With the cut before it, that is four variants a byte.
        for (const char change : {'\x01', '\xFF', sound[i]}) variants.emplace_back(sound)[i] ^= change;
    }
    for (const std::string& variant : variants) {
        here.Write("a.rsc", variant);
        cache.Open("a.rsc", CacheFlag::kWipeWhenCorrupt);
        for (CacheEntry* entry : cache.Entries()) {
            // Damaged entries may remain as long as verifying tells them apart. One that passes
            // must hold data that was really stored.
            if (!cache.VerifyEntry(*entry)) continue;
            ASSERT_THAT(contents, testing::Contains(AsText(cache.ReadContents(*entry).value())));
        }
        // Whatever the damage was, the cache must take a new entry, compact and open again without
        // meeting corrupt data.
        Add("new", "fresh");
        ASSERT_TRUE(cache.Compact());
        cache.Open("a.rsc");
        ASSERT_FALSE(cache.MetCorruptData());
        ASSERT_EQ(ContentsOf(cache, "new"), "fresh");
        cache.Close();
    }
}

/// Takes away the right to change a file and the folder that holds it. The superuser has to become somebody else.
class ReadOnlyPlace {
public:
    ReadOnlyPlace(std::string file, std::string folder) : file(std::move(file)), folder(std::move(folder)) {
        chmod(this->file.c_str(), 0444);
        chmod(this->folder.c_str(), 0555);
        // Permission bits do not hold back the superuser, so the test gives up that identity. This
        // comes after the chmod calls, which the other user could not make on files that are not
        // its own.
        if (wasSuperuser) {
            EXPECT_EQ(seteuid(kNobody), 0);
        }
    }
    ~ReadOnlyPlace() {
        // The rights of the superuser have to be back before the permissions can be restored, and
        // without those the folder could not be emptied.
        if (wasSuperuser) {
            EXPECT_EQ(seteuid(0), 0);
        }
        chmod(folder.c_str(), 0700);
        chmod(file.c_str(), 0644);
    }

private:
    static constexpr uid_t kNobody = 65534;
    std::string file;
    std::string folder;
    // Set before the constructor's body runs, so it holds the identity from before the change,
    // which the destructor relies on.
    bool wasSuperuser = geteuid() == 0;
};

TEST_F(Caches, AFileThatMayOnlyBeReadStillGivesItsEntries) {
    Add("kept", "data");
    // The file has to be opened anew under the reduced rights; a stream opened earlier would still
    // be able to write.
    cache.Close();
    const std::string file = here.Read("a.rsc");
    {
        const ReadOnlyPlace readOnly(here.Path("a.rsc"), here.Path());
        cache.Open("a.rsc");
        EXPECT_EQ(ContentsOf(cache, "kept"), "data");
        EXPECT_EQ(cache.AddBytes(AsBytes("new"), "new", RscType::kOther), std::nullopt);
        EXPECT_THAT(bugs.Take(), HasSubstr("Could not open cache file: " + here.Path("a.rsc")));
        // The failed attempt to write must not cost the cache its access for reading.
        EXPECT_EQ(ContentsOf(cache, "kept"), "data");
        // Closed while the rights are still reduced, so closing cannot change the file either.
        cache.Close();
    }
    EXPECT_EQ(here.Read("a.rsc"), file);
}

// What a writer killed in the middle of an entry leaves behind.
TEST_F(Caches, AFileCutShortInItsLastEntryKeepsTheOthers) {
    Add("one", "first");
    Add("two", "second and last");
    cache.Close();
    const std::string whole = here.Read("a.rsc");
    // Takes 3 bytes off the data of "two", so its block promises more than the file has.
    here.Write("a.rsc", whole.substr(0, whole.size() - 3));
    cache.Open("a.rsc");
    EXPECT_EQ(ContentsOf(cache, "one"), "first");
    EXPECT_EQ(cache.FindByName("two"), nullptr);
    Add("three", "after the cut");

    ASSERT_NE(cache.BeginEntry("begun", RscType::kIcon), nullptr);
    // Without the flush these bytes could still be in the stream's buffer, and the copy made next
    // would not show the unfinished entry.
    ASSERT_TRUE(WriteBytes(cache.Stream(), AsBytes("never ended")) && std::fflush(cache.Stream()) == 0);
    here.Write("b.rsc", here.Read("a.rsc"));
    Cache left;
    left.Open("b.rsc");
    EXPECT_FALSE(left.MetCorruptData());
    // "one" and "three" are left; the entry that was begun does not count.
    EXPECT_EQ(left.GetEntryCount(), 2u);
    EXPECT_EQ(ContentsOf(left, "three"), "after the cut");
    EXPECT_TRUE(left.AddBytes(AsBytes("x"), "x", RscType::kOther).has_value());
    left.Open("b.rsc");
    EXPECT_EQ(left.GetEntryCount(), 3u);
    // A cut at the end is not treated as corruption, so no copy of the file is set aside.
    EXPECT_FALSE(here.Has("buggy.rsc"));
    EXPECT_EQ(bugs.Take(), "");
}

TEST_F(Caches, ADamagedFileThatMayNotBeWipedIsSavedAndLeftAlone) {
    here.Write("a.rsc", "not a cache");
    cache.Open("a.rsc");
    EXPECT_TRUE(cache.MetCorruptData());
    // Adding is refused as long as the damaged file is in place, which keeps its bytes as they
    // were.
    EXPECT_EQ(cache.AddBytes(AsBytes("x"), "x", RscType::kOther), std::nullopt);
    EXPECT_EQ(here.Read("a.rsc"), "not a cache");
    // The copy is set aside under another name, where it can be looked at later.
    EXPECT_EQ(here.Read("buggy.rsc"), "not a cache");
}

TEST_F(Caches, ASecondWriterIsRefusedOrGoesOnInPrivate) {
    Add("shared", "1");
    const std::string file = here.Read("a.rsc");
    Cache second;
    // Opens the file anew with the given flags, so each attempt starts without the private copy of
    // the one before.
    const auto write = [&](CacheFlags flags) {
        second.Open("a.rsc", flags);
        return second.AddBytes(AsBytes("2"), "own", RscType::kOther).has_value();
    };
    EXPECT_FALSE(write({}));
    EXPECT_THAT(bugs.Take(), HasSubstr("a.rsc is locked up!\n"));
    // Only writing is refused; the shared entry can still be read.
    EXPECT_EQ(ContentsOf(second, "shared"), "1");

    // This copy stays beside the original as a.1.rsc, which is opened below. The next one is made
    // without that flag and must be gone by the end.
    EXPECT_TRUE(write({CacheFlag::kCopyWhenLocked, CacheFlag::kKeepCopyBeside}));
    EXPECT_TRUE(write(CacheFlag::kCopyWhenLocked));
    EXPECT_TRUE(ContentsOf(second, "shared") && ContentsOf(second, "own"));
    EXPECT_EQ(here.Read("a.rsc"), file);

    cache.SetBatchMode();
    Add("holds the lock", "3");
    EXPECT_TRUE(write(CacheFlag::kStartEmptyWhenLocked));
    // Only the new entry is there, as this flag starts without the shared ones.
    EXPECT_EQ(second.GetEntryCount(), 1u);

    // Opening another file also closes the last private one, so the folder of private copies must
    // then be empty.
    second.Open("a.1.rsc");
    EXPECT_EQ(second.GetEntryCount(), 2u);
    EXPECT_THAT(ListDir("data/ORVAK/cache/"), IsEmpty());
}

TEST_F(Caches, CopyingEnciphersPicturesAndSkipsWhatIsThere) {
    const std::string picture(40000, 'p');
    Add("picture", picture, RscType::kPng);
    Add("text", "plain text");
    Add("empty", "", RscType::kIcon);
    Cache target;
    target.Open("b.rsc", CacheFlag::kEncipher);
    // The second pass finds every CRC known and must succeed without adding anything.
    for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(target.CopyFrom(cache, true, Cache::CopyMode::kSkipKnownCrc));
    // The text can be read in the file as it is, but the picture's row of equal letters must not
    // show.
    EXPECT_THAT(here.Read("b.rsc"), testing::AllOf(HasSubstr("plain text"), Not(HasSubstr("pppppppp"))));

    target.Load();
    EXPECT_EQ(target.GetEntryCount(), 3u);
    // The entry is still found by the CRC of the plain data; its type tells that it is enciphered,
    // and reading it gives the plain picture back.
    EXPECT_EQ(target.FindByCrc(CrcOf(picture))->type, EncipheredRscType(RscType::kPng));
    EXPECT_EQ(ContentsOf(target, "picture"), picture);

    Damage(*cache.FindByName("text"));
    target.Open("c.rsc");
    // The damaged text makes the copy report failure, but the other two entries are copied all the
    // same.
    EXPECT_FALSE(target.CopyFrom(cache, true, Cache::CopyMode::kAll));
    EXPECT_EQ(target.GetEntryCount(), 2u);
}

TEST_F(Caches, ARegionIsReadButNeverOutgrown) {
    Add("inner", "data");
    const std::string inner = here.Read("a.rsc");
    const UniqueFile outer = OpenFile(here.Write("outer", "head" + inner + "tail"), "r+b");
    // The region starts after the 4 bytes of "head" and ends where "tail" begins.
    cache.OpenRegion(outer.get(), inner.size(), 4, CacheFlag::kCallersStream);
    EXPECT_EQ(ContentsOf(cache, "inner"), "data");
    // A new entry would have to go past the end of the region and over the "tail", so it is
    // refused.
    EXPECT_EQ(cache.AddBytes(AsBytes("more"), "", RscType::kOther), std::nullopt);
    cache.Close();
    // The stream belongs to the caller and is still open after Close, so it can be read here.
    EXPECT_EQ(ReadWholeStream(outer.get()), "head" + inner + "tail");
}

}  // namespace
}  // namespace orvak
