#include "platform/files/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/error_text.h"
#include "platform/files/lock_file.h"
#include "platform/files/replacement_file.h"
#include "platform/files/stored_values.h"
#include "platform/files/user_folders.h"
#include "platform/processes/process.h"
#include "platform/processes/shared_library.h"
#include "support/processes.h"
#include "support/temp_folder.h"

namespace orvak::platform {
namespace {

TEST(ReplacementFile, ChangesNothingUntilCommittedAndLeavesNothingBehind) {
    const test::TempFolder folder;
    const std::string path = folder.Write("file", "old");
    chmod(path.c_str(), 0750);
    {
        const ReplacementFile abandoned(path);
        std::fputs("half", abandoned.Stream());
    }
    EXPECT_EQ(folder.Read("file"), "old");

    ASSERT_TRUE(ReplaceContents(path, "new", Access::kDefault));
    EXPECT_EQ(folder.Read("file"), "new");
    EXPECT_EQ(Stat(path)->mode & ACCESSPERMS, 0750u);
    EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);

    ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(ReplaceContents(folder.Path("pipe"), "x", Access::kDefault));
    EXPECT_FALSE(ReplaceContents(folder.Path("missing/file"), "x", Access::kDefault));
    EXPECT_TRUE(FailedAsMissing());
}

TEST(LockFile, SharesOrExcludesAndIsRemovedByItsLastHolder) {
    const test::TempFolder folder;
    LockFile first(folder.Path("a.lk"));
    LockFile second(folder.Path("a.lk"));
    ASSERT_TRUE(first.TryLock(LockMode::kShared) && second.TryLock(LockMode::kShared));
    EXPECT_FALSE(second.TryLock(LockMode::kExclusive));
    EXPECT_EQ(second.Mode(), LockMode::kNone);

    // The second still has the file open when the first removes it, and must not be content with that orphan.
    first.Unlock();
    EXPECT_FALSE(folder.Has("a.lk"));
    ASSERT_TRUE(second.TryLock(LockMode::kExclusive));
    EXPECT_FALSE(first.TryLock(LockMode::kShared));
    first.Unlock();
    EXPECT_TRUE(folder.Has("a.lk"));

    // Only a plain file is a lock: a named pipe in its place is refused at once, and stays.
    ASSERT_EQ(mkfifo(folder.Path("pipe.lk").c_str(), 0600), 0);
    LockFile pipe(folder.Path("pipe.lk"));
    EXPECT_FALSE(pipe.TryLock(LockMode::kShared));
    EXPECT_FALSE(pipe.TryLock(LockMode::kExclusive));
    EXPECT_EQ(pipe.Mode(), LockMode::kNone);
    pipe.Unlock();
    EXPECT_EQ(Stat(folder.Path("pipe.lk"))->kind, FileKind::kOther);
}

TEST(LockFile, KeepsAnotherProcessOutUntilItsHolderDies) {
    const test::TempFolder folder;
    const pid_t holder = fork();
    if (holder == 0) {
        LockFile lock(folder.Path("a.lk"));
        if (lock.TryLock(LockMode::kExclusive)) raise(SIGSTOP);
        _exit(1);
    }
    int status = 0;
    waitpid(holder, &status, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status));

    LockFile lock(folder.Path("a.lk"));
    EXPECT_FALSE(lock.TryLock(LockMode::kShared));
    EXPECT_EQ(QueryProcess(holder), ProcessState::kRunning);

    kill(holder, SIGKILL);
    siginfo_t ended;
    waitid(P_PID, holder, &ended, WEXITED | WNOWAIT);
    EXPECT_TRUE(lock.TryLock(LockMode::kExclusive));
    EXPECT_EQ(QueryProcess(holder), ProcessState::kExited);
    waitpid(holder, &status, 0);
    EXPECT_EQ(QueryProcess(holder), ProcessState::kMissing);
    EXPECT_EQ(QueryProcess(0), ProcessState::kMissing);
    EXPECT_EQ(QueryProcess(UINT32_MAX), ProcessState::kMissing);
}

TEST(ReadToEnd, ReadsTheRestOfAFileFromWhereItStandsAndAllOfAPipe) {
    const test::TempFolder folder;
    std::string text;
    for (int line = 0; text.size() < 40000; ++line) text += "line " + std::to_string(line) + "\n";
    const UniqueFile file = OpenFile(folder.Write("text", text), "r");
    ASSERT_EQ(std::fseek(file.get(), 5, SEEK_SET), 0);
    EXPECT_EQ(ReadToEnd(file.get()), text.substr(5));
    EXPECT_EQ(ReadToEnd(file.get()), "");

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    const UniqueFile pipe(fdopen(ends[0], "r"));
    EXPECT_EQ(ReadToEnd(pipe.get()), text);
}

TEST(OpenFile, OpensAsTheModeSaysAndNeverWaitsForTheOtherEndOfANamedPipe) {
    const test::TempFolder folder;
    const std::string path = folder.Write("file", "old");
    std::fputs("+", OpenFile(path, "ab").get());
    EXPECT_EQ(ReadToEnd(OpenFile(path, "rt").get()), "old+");
    const UniqueFile both = OpenFile(path, "r+b");
    ASSERT_TRUE(both);
    std::fputs("n", both.get());
    ASSERT_EQ(std::fseek(both.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(ReadToEnd(both.get()), "nld+");
    EXPECT_FALSE(OpenFile(path, "wx"));
    EXPECT_FALSE(OpenFile(path, "q"));
    EXPECT_FALSE(OpenFile(folder.Path(), "r"));
    std::fputs("new", OpenFile(path, "w").get());
    EXPECT_EQ(folder.Read("file"), "new");

    ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(OpenFile(folder.Path("pipe"), "ab"));
    const UniqueFile reading = OpenFile(folder.Path("pipe"), "rb");
    ASSERT_TRUE(reading);
    EXPECT_EQ(ReadToEnd(reading.get()), "");
    // With a reader at the other end, a writer gets through.
    EXPECT_TRUE(OpenFile(folder.Path("pipe"), "ab"));
}

TEST(StoredValues, HoldAnyTextAndKeepLinesThatTheyDoNotUnderstand) {
    const std::string path = ConfigHome() + "/orvak/stored_values";
    ASSERT_TRUE(SetStoredValue("first", "1"));
    std::fputs("garbage\n", OpenFile(path, "a").get());
    ASSERT_TRUE(SetStoredValue("a=b", "x\nfirst=2\\n"));
    ASSERT_TRUE(SetStoredValue("A", "replaced"));
    ASSERT_TRUE(SetStoredValue("a", ""));

    EXPECT_EQ(GetStoredValue("A=B"), "x\nfirst=2\\n");
    EXPECT_EQ(GetStoredValue("first"), "1");
    EXPECT_EQ(GetStoredValue("a"), "");
    EXPECT_EQ(GetStoredValue("firs"), std::nullopt);
    EXPECT_NE(ReadToEnd(OpenFile(path, "r").get())->find("\ngarbage\n"), std::string::npos);
}

TEST(StoredValues, ProgramsStoringAtOnceKeepEachOthersValues) {
    constexpr int kWriters = 5;
    constexpr int kValuesEach = 40;
    EXPECT_TRUE(test::RunInProcessesAtOnce(kWriters, [](int writer) {
        for (int value = 0; value < kValuesEach; ++value) {
            if (!SetStoredValue("at once " + std::to_string(writer * kValuesEach + value), "1")) return false;
        }
        return true;
    }));
    int kept = 0;
    for (int value = 0; value < kWriters * kValuesEach; ++value) {
        kept += GetStoredValue("at once " + std::to_string(value)) == "1";
    }
    EXPECT_EQ(kept, kWriters * kValuesEach);
    EXPECT_FALSE(Stat(ConfigHome() + "/orvak/stored_values" + std::string(kLockFileSuffix)));
}

TEST(SharedLibrary, FindsFunctionsAndExplainsFailures) {
    const SharedLibrary library = SharedLibrary::Load("libm.so.6");
    ASSERT_TRUE(library);
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(library.Find("sqrt"))(9), 3);
    EXPECT_EQ(library.Find("no_such_function"), nullptr);

    EXPECT_FALSE(SharedLibrary::Load(""));
    EXPECT_FALSE(SharedLibrary::Load("libnowhere.so"));
    EXPECT_NE(ErrorText().find("libnowhere.so"), std::string::npos);
}

}  // namespace
}  // namespace orvak::platform
