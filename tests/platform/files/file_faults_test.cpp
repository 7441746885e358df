#include "platform/files/file_faults.h"

#include <gtest/gtest.h>

#include "platform/files/file_system.h"
#include "platform/files/replacement_file.h"
#include "support/fault_runs.h"
#include "support/temp_folder.h"

namespace orvak::platform {
namespace {

TEST(FileFaults, AFailedWriteLeavesTheStreamInErrorAndTheDiskWithoutIt) {
    const test::TempFolder folder;
    for (const bool cutsShort : {false, true}) {
        const std::string path = folder.Write("file", "");
        const UniqueFile stream = OpenFile(path, "r+b");
        EXPECT_EQ(WriteToStream(stream.get(), "head", 4), 4u);
        PlanFileFault(FileFault{.step = FileStep::kWrite, .nth = 2, .cutsShort = cutsShort});
        EXPECT_EQ(WriteToStream(stream.get(), "abcd", 4), 4u);
        EXPECT_EQ(WriteToStream(stream.get(), "wxyz", 4), cutsShort ? 2u : 0u);
        EXPECT_TRUE(FileFaultHappened());
        EXPECT_TRUE(std::ferror(stream.get()));
        EXPECT_EQ(FileStepCounts()[static_cast<size_t>(FileStep::kWrite)], 2u);
        PlanFileFault(std::nullopt);
        std::fflush(stream.get());
        EXPECT_EQ(folder.Read("file"), cutsShort ? "headabcdwx" : "headabcd");
    }
}

TEST(FileFaults, AReplacedFileIsOldOrNewWhateverStepFails) {
    const test::TempFolder folder;
    const std::string path = folder.Path("settings.txt");
    const std::string fresh(10000, 'n');
    const test::FaultTally tally = test::RunWithEveryFault({
        .restore = [&] { folder.Write("settings.txt", "old"); },
        .save = [&] { return ReplaceContents(path, fresh, Access::kDefault); },
        .check =
            [&](const std::string& fault, bool saved) {
                const std::string now = folder.Read("settings.txt");
                EXPECT_TRUE(now == (saved ? fresh : now == "old" ? "old" : fresh)) << fault;
                EXPECT_EQ(saved, fault.empty()) << fault;
                EXPECT_EQ(ListFolder(folder.Path()).size(), 1u) << fault;
            },
    });
    // A write, a flush, the sync of the file and of its folder, and the rename.
    EXPECT_EQ(tally.runs, 6);
    EXPECT_EQ(tally.faults, tally.runs);
}

}  // namespace
}  // namespace orvak::platform
