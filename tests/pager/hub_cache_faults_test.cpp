// The hub cache on a failing disk. SQLite does its own reading and writing, which the shim takes as steps of the
// fault seam: whichever of them fails while entries are stored and the cache is closed, the cache holds its old
// entries or the new ones, whole, and holds the new ones whenever SQLite said that the transaction was committed.

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pager/hub_cache_fixture.h"
#include "pager/sqlite_fault_shim.h"
#include "support/fault_runs.h"
#include "utils/files/files.h"

namespace orvak::pager {
namespace {

constexpr std::string_view kOldEntries = "id=1;hubpath=A.One;title=One;tags=old\nid=2;hubpath=A.Two;title=Two";

/// A new entry, and one known entry changed, with a description long enough to take several pages.
std::string NewEntries() {
    return "id=3;hubpath=A.Three;title=Three\nid=2;hubpath=A.Two;title=Second;desc=" + std::string(9000, 'd');
}

struct HubCacheOnAFailingDisk : test::HubCache {
    /// The entries and their index, as one text.
    static std::string Contents() {
        std::string text;
        for (const std::string& row : Rows("SELECT id, path, name, length(description) FROM hub ORDER BY id")) {
            text += row + "\n";
        }
        for (const std::string& row :
             Rows("SELECT rowid, name, length(description), tags FROM hub_text ORDER BY rowid")) {
            text += "text " + row + "\n";
        }
        return text;
    }

    static void RemoveLog() {
        for (const char* log : {"-wal", "-shm"}) DeletePath(DatabasePath() + log);
    }
};

TEST_F(HubCacheOnAFailingDisk, KeepsTheOldEntriesOrTheNewWholeWhateverStepFails) {
    db->FillHubTable(std::nullopt, kOldEntries, true, false);
    const std::string oldContents = Contents();
    db.reset();
    const std::string oldFile = ReadWholeFile(DatabasePath()).value_or("");
    ASSERT_FALSE(oldFile.empty());

    const orvak::test::SqliteFaultShim shim;
    std::string newContents;
    const orvak::test::FaultTally tally = orvak::test::RunWithEveryFault({
        .restore =
            [&] {
                RemoveLog();
                ASSERT_TRUE(WriteWholeFile(DatabasePath(), oldFile));
                db.emplace();
            },
        .save =
            [&] {
                db->BeginTransaction();
                db->FillHubTable(std::nullopt, NewEntries(), true, false);
                const bool committed = db->EndTransaction();
                db.reset();
                return committed;
            },
        .check =
            [&](const std::string& fault, bool saved) {
                db.emplace();
                const std::string contents = Contents();
                if (fault.empty()) newContents = contents;
                EXPECT_TRUE(saved ? contents == newContents : contents == oldContents || contents == newContents)
                    << fault << (saved ? " (committed)\n" : "\n") << contents;
                db.reset();
            },
    });
    db.emplace();
    EXPECT_NE(newContents, oldContents);
    EXPECT_GT(tally.faults, 10);
    std::printf("hub cache: %d faults injected in %d runs\n", tally.faults, tally.runs);
}

}  // namespace
}  // namespace orvak::pager
