#include "platform/io/input_during_waits.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/files/lock_file.h"
#include "platform/io/descriptor.h"
#include "support/temp_folder.h"

namespace orvak::platform {
namespace {

using namespace std::chrono_literals;

/// A lock that another holder keeps, which every wait for it finds taken until its patience runs out.
struct TakenLock {
    test::TempFolder folder;
    LockFile holder{folder.Path("file.lk")};
    LockFile waiter{folder.Path("file.lk")};

    TakenLock() { EXPECT_TRUE(holder.TryLock(LockMode::kExclusive)); }
    bool Wait() { return waiter.LockWithin(LockMode::kExclusive, 100ms); }
};

TEST(InputDuringWaits, IsHeardByTheWaitsOfItsOwnThreadOnlyAndNoLongerOnceItEnds) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);
    std::string heard;
    int calls = 0;
    const InputDuringWaits input(reading.Get(), [&] {
        ++calls;
        char buffer[64];
        const ssize_t count = read(reading.Get(), buffer, sizeof buffer);
        if (count > 0) heard.append(buffer, static_cast<size_t>(count));
        return count > 0;
    });
    TakenLock lock;

    // Nothing to read is nothing to hear.
    EXPECT_FALSE(lock.Wait());
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(write(writing.Get(), "one\n", 4), 4);
    std::thread([&] {
        EXPECT_EQ(InputHeardDuringWaits(), -1);
        EXPECT_FALSE(lock.Wait());
    }).join();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(InputHeardDuringWaits(), reading.Get());

    // What comes is heard once, however often the wait looks.
    EXPECT_FALSE(lock.Wait());
    EXPECT_EQ(heard, "one\n");
    EXPECT_EQ(calls, 1);

    writing.Close();
    EXPECT_FALSE(lock.Wait());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(InputHeardDuringWaits(), -1);
    EXPECT_FALSE(lock.Wait());
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace orvak::platform
