/*
 * Runs the settings store against real files in a folder made for each test, and judges it by the
 * text those files hold afterwards. A typical test writes a file, changes entries through the free
 * functions, calls WriteConfig and reads the file back. Those functions and Config::Instance()
 * work on one store for the whole process, so a test calls FreeConfig where the next look-up has
 * to come from disk again. The Watchers tests build a Config of their own on manual timers, and
 * callbacks there run once the test advances the clock.
 */
#include "utils/settings/config.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "support/debug_recorder.h"
#include "support/fault_runs.h"
#include "support/fresh_user.h"
#include "support/manual_timers.h"
#include "support/processes.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/files/file_locks.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/computer_id.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr ConfigSetEnum kSet = ConfigSetEnum::kOrvak;
constexpr char kUserFile[] = "data/ORVAK/cfg/orvak.txt";

struct Settings : testing::Test {
    test::FreshUser user;
    test::DebugRecorder bugs;
};

// "shade" is in two files and "port" in three, so each look-up shows which level wins: relative
// over custom over user. Deleting "NAME" removes "Name", as keys are compared without regard to
// case. The write puts back the user's own values, "shade user" and not "shade custom".
TEST_F(Settings, AHigherLevelHidesALowerOneUntilItIsDeleted) {
    user.Write(kUserFile, "Name user\nshade user\nport user\n");
    user.Write("home/cfg/orvak.txt", "shade custom\nport custom\n");
    // The file name in capitals is found as well, or "port" would come out as "custom".
    user.Write("cfg/ORVAK.txt", "port relative\n");
    EXPECT_TRUE(DelUserConfig("NAME", kSet));
    Config::Instance().SetCustomFolder("home");
    EXPECT_EQ(GetConfig("name", "none", kSet), "none");
    EXPECT_EQ(GetConfig("shade", "", kSet), "custom");
    EXPECT_EQ(GetConfig("port", "", kSet), "relative");
    EXPECT_THAT(EnumConfigOptions(kSet), ElementsAre("port", "shade"));
    EXPECT_EQ(GetNextConfig("", kSet), "port");
    EXPECT_EQ(GetNextConfig("port", kSet), "shade");
    EXPECT_EQ(GetNextConfig("shade", kSet), std::nullopt);

    ASSERT_TRUE(WriteConfig());
    EXPECT_EQ(user.Read(kUserFile), "shade user\nport user\n");
    EXPECT_EQ(FileStat(kUserFile)->mode & 0777, 0600u);
}

TEST_F(Settings, FilesAreReadLeniently) {
    // The sv suffix keeps the text whole past its NUL, which ends a line just as a line break
    // does, so "e 5" becomes an entry. A value starting with "+" is added to its key's earlier
    // one, or is simply the first where there is none, as for "c". Of two plain values the last
    // counts, as for "d". The empty line is kept as an entry with an empty key, which is written
    // as a single space.
    user.Write(kUserFile, "a   two words \r\nb one\nB +two\n\nc +first\nd old\nd new\nbare\n\xFE\x01 junk\0e 5"sv);
    EXPECT_EQ(GetConfig("a", "", kSet), "two words ");
    EXPECT_THAT(SplitConfigLines(GetConfig("b", "", kSet)), ElementsAre("one", "two"));
    SetUserConfig("c", "+second", kSet);
    ASSERT_TRUE(WriteConfig());
    EXPECT_EQ(user.Read(kUserFile),
              "a two words \nb one\nb +two\n \nc first\nc +second\nd new\nbare \n\xFE\x01 junk\ne 5\n");
}

TEST_F(Settings, NeitherKeysNorValuesCanInjectLines) {
    EXPECT_FALSE(SetUserConfig("a\nadmin", "1", kSet));
    EXPECT_FALSE(SetUserConfig("a\radmin", "1", kSet));
    EXPECT_FALSE(SetUserConfig("a +admin", "1", kSet));
    SetUserConfig("a", "1\nadmin 1\0admin 1"sv, kSet);
    ASSERT_TRUE(WriteConfig());
    // Without this the names would come from memory. Reading the written file again shows whether
    // part of the value became a line of its own.
    FreeConfig();
    EXPECT_THAT(EnumConfigOptions(kSet), ElementsAre("a"));
}

TEST_F(Settings, WritingKeepsWhatAnotherProgramWroteMeanwhile) {
    user.Write(kUserFile, "gone 1\nours old\n");
    SetUserConfig("ours", "new", kSet);
    DelUserConfig("gone", kSet);
    // The store has already read the file by now, so WriteConfig must read it again and apply only
    // its own two changes. The changed entry then lands after the entries it found.
    user.Write(kUserFile, "gone 1\nours old\ntheirs 1\n");
    ASSERT_TRUE(WriteConfig());
    EXPECT_EQ(user.Read(kUserFile), "theirs 1\nours new\n");
}

TEST_F(Settings, ProgramsWritingAtOnceKeepEachOthersEntries) {
    constexpr int kWriters = 3;
    constexpr int kKeysEach = 150;
    EXPECT_TRUE(test::RunInProcessesAtOnce(kWriters, [](int writer) {
        for (int key = 0; key < kKeysEach; ++key) {
            SetUserConfig(StrCat("w", std::to_string(writer), "k", std::to_string(key)), "1", kSet);
            // Writing after every key makes the processes' writes interleave. If one wrote back a
            // stale copy, keys would be lost and the count would fall below 3 * 150 = 450.
            if (!WriteConfig()) return false;
        }
        return true;
    }));
    EXPECT_EQ(EnumConfigOptions(kSet).size(), size_t{kWriters * kKeysEach});
    EXPECT_FALSE(std::filesystem::exists(StrCat(kUserFile, kLockFileSuffix)));
}

TEST_F(Settings, ChangesWaitWhileTheFileCannotBeWritten) {
    // A plain file where the folder belongs makes the write fail whatever rights the process has.
    user.Write("data/ORVAK/cfg", "in the way");
    SetUserConfig("a", "1", kSet);
    EXPECT_FALSE(WriteConfig());
    EXPECT_THAT(bugs.Take(), HasSubstr("Cannot write the settings file " + user.Path(kUserFile)));
    // Even a forced re-read must not lose the change that is still waiting to be written.
    RefreshConfig(std::nullopt, /*force=*/true);

    RemoveFile("data/ORVAK/cfg");
    EXPECT_TRUE(WriteConfig());
    EXPECT_EQ(user.Read(kUserFile), "a 1\n");
}

TEST_F(Settings, AFileThatCannotBeReadIsNotWrittenOver) {
    // Permissions would not stop the superuser, but nobody can read this file from its start.
    ASSERT_TRUE(CreatePathTo(GetUserConfigFile("")));
    std::filesystem::create_symlink("/proc/self/mem", kUserFile);
    SetUserConfig("a", "1", kSet);
    EXPECT_THAT(bugs.Take(), HasSubstr("Cannot read the settings file"));
    // Writing now would replace entries the store has never seen. Once the file is readable, the
    // next write takes in "old 1" first and then adds the waiting change.
    EXPECT_FALSE(WriteConfig());
    EXPECT_THAT(bugs.Take(), HasSubstr("It could not be read"));

    RemoveFile(kUserFile);
    user.Write(kUserFile, "old 1\n");
    EXPECT_TRUE(WriteConfig());
    EXPECT_EQ(user.Read(kUserFile), "old 1\na 1\n");
}

TEST_F(Settings, AFailingDiskLeavesTheOldFileOrTheNewAndSaysSo) {
    const test::FaultTally tally = test::RunWithEveryFault({
        .restore =
            [&] {
                // Drops what a failed run left waiting in memory, so that each run starts from the
                // old file alone.
                FreeConfig();
                user.Write(kUserFile, "name old\nkept 1\n");
            },
        .save =
            [&] {
                SetUserConfig("name", std::string(5000, 'n'), kSet);
                return WriteConfig();
            },
        .check =
            [&](const std::string& fault, bool saved) {
                const std::string fresh = "name " + std::string(5000, 'n') + "\nkept 1\n";
                const std::string now = user.Read(kUserFile);
                // Success must mean the new text is there. A reported failure may leave either
                // text, but never a mixture or a part of one.
                EXPECT_TRUE(saved ? now == fresh : now == "name old\nkept 1\n" || now == fresh) << fault;
                bugs.Take();
            },
    });
    // Without a lower bound the test would also pass if no fault had been injected.
    EXPECT_GT(tally.faults, 4);
    std::printf("settings: %d faults injected in %d runs\n", tally.faults, tally.runs);
}

TEST_F(Settings, TheTraceShowsKeysButNoValues) {
    SetCrashTracePath(GetCrashTraceFile);
    ASSERT_TRUE(CreatePathTo(GetCrashTraceFile()));
    orvak_crash_trace = 1;
    SetUserConfig("player", "certificate", ConfigSetEnum::kClientAuth);
    WriteConfig();
    EXPECT_THAT(ReadWholeFile(GetCrashTraceFile()).value_or(""),
                testing::AllOf(HasSubstr("SetConfig(player)\n"), Not(HasSubstr("certificate"))));
    TraceCheckpoint(CrashTraceMode::kStop);
}

TEST_F(Settings, TheComputerIdIsStable) {
    const std::string id = GetComputerId();
    EXPECT_TRUE(ComputerIdUnchanged());
    StoreHubAssignedId(std::string(24, 'a'));
    // A computer that already had an id keeps it; one that had none gets 32 hex digits once the
    // hub's id is stored.
    EXPECT_THAT(GetComputerId(), testing::MatchesRegex(id.empty() ? "[0-9a-f]{32}" : id));
    EXPECT_TRUE(ComputerIdUnchanged());
    SetStoredSid(std::string(23, 'a'));
    // The default is "unset", so an empty answer means that the entry exists without a value: 23
    // characters are not kept, though an id of 24 was given above.
    EXPECT_EQ(GetCustomConfig("sid", "unset", kSet), "");
}

struct Watchers : Settings, test::ManualTimers {
    // Notes the watched key, or "*" for a watcher of every key, followed by the callback's result:
    // "A1" after the value was set, "A0" after it was deleted.
    void Watch(std::optional<std::string> key, const void* owner = nullptr) {
        const auto note = [this, key](ClassyCallback& callback) {
            heard.push_back(key.value_or("*") + std::to_string(callback.Result()));
        };
        config.AddWatcher(key, kSet, std::make_unique<ClassyCallback>(note, owner));
    }

    // The timers come from a base class, so they are built before this store and outlive it.
    Config config{timers};
    std::vector<std::string> heard;
};

TEST_F(Watchers, HearOnceAfterAWriteUnlessTheirOwnerIsGone) {
    const int owner = 0;
    Watch("A");
    Watch("b");
    Watch(std::nullopt, &owner);
    // Two changes before one write are heard once. The watcher of "b" hears nothing, and "A" hears
    // of "a".
    for (const char* value : {"1", "2"}) config.SetValue("a", value, kSet, ConfigLevel::kUser);
    config.Write();
    EXPECT_TRUE(heard.empty());
    Advance(0s);

    // From here the watcher with this owner is silent, so the deletion adds "A0" but no second
    // "*".
    ClassyCallback::DeletingObject(&owner);
    config.Delete("a", kSet, ConfigLevel::kUser);
    config.Write();
    Advance(0s);
    EXPECT_THAT(heard, ElementsAre("*1", "A1", "A0"));
}

TEST_F(Watchers, APeriodicCheckReloadsEveryLevel) {
    user.Write("cfg/orvak.txt", "relative 1\n");
    Watch(std::nullopt);
    config.ScheduleFileCheck(kSet, ConfigLevel::kUser, 10);
    Advance(10s);
    EXPECT_TRUE(heard.empty());

    user.Write(kUserFile, "user 1\n");
    Advance(10s);
    // The second check finds nothing new and so adds no second "*1".
    Advance(10s);
    EXPECT_THAT(heard, ElementsAre("*1"));
    EXPECT_TRUE(config.Get("user", kSet) && config.Get("relative", kSet));
}

TEST_F(Settings, TheHubIsOffUntilAnAddressIsSet) {
    Config& config = Config::Instance();
    EXPECT_EQ(config.ResolveHubAddress(), std::nullopt);
    EXPECT_EQ(config.ResolveHubAddress(/*useKnown=*/false), (HubAddress{kDefaultHubHost, "6001"}));
    EXPECT_TRUE(config.FallbackHubChosen() && config.IsHubDisabled());

    SetUserConfig("hub-address-known", "None", kSet);
    WriteConfig();
    EXPECT_TRUE(config.IsHubDisabled());
}

TEST_F(Settings, AKnownHubAddressIsKeptUntilItIsDropped) {
    user.Write(kUserFile, "alternate-hub 1\nhub-address-known one.invalid&two.invalid\n");
    Config& config = Config::Instance();
    const HubAddress first = config.ResolveHubAddress().value();
    EXPECT_EQ(first.port, "20002");
    // Which of the two known addresses is picked first is left open; what counts is that repeated
    // look-ups stay with it.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(config.ResolveHubAddress(), first);
    EXPECT_FALSE(config.IsHubDisabled());

    const HubAddress second = config.DropHubAddress().value();
    EXPECT_NE(second, first);
    // The drop has reached the file without a call of WriteConfig here.
    EXPECT_EQ(user.Read(kUserFile), "alternate-hub 1\nhub-address-known " + second.host + "\n");
    EXPECT_EQ(config.DropHubAddress(), std::nullopt);
}

TEST_F(Settings, TheLastHubAddressCountsForAnHour) {
    // An age of 60 seconds is within the hour and 3700 is past it; -600 is a time in the future,
    // which does not count either. Where the address counts, "localhost" gives way to the default
    // host while port 7000 stays.
    for (const auto& [age, counts] : {std::pair{60, true}, {3700, false}, {-600, false}}) {
        FreeConfig();
        const std::string time = std::to_string(TimeLib::Now().seconds - age);
        user.Write(kUserFile, "hub-address2 localhost:7000\nhub-address-time " + time + "\n");
        EXPECT_EQ(Config::Instance().ResolveHubAddress(),
                  counts ? std::optional(HubAddress{kDefaultHubHost, "7000"}) : std::nullopt);
    }
}

}  // namespace
}  // namespace orvak
