// A world that offers file after file and sends none of them, met by a real pravik: each further offer, and each
// message behind them, costs pravik the same however many wait, and the offers beyond the bound are refused, as the
// player is told.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "net/protocol/to_client.h"
#include "platform/io/descriptor.h"
#include "platform/processes/child_process.h"
#include "scripted_world.h"
#include "support/cost_meter.h"
#include "support/project_paths.h"
#include "support/sockets.h"
#include "support/temp_folder.h"
#include "utils/files/files.h"

namespace orvak::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

/// The first packet of an offer of a file to show, whose data never comes.
NetMsg EndlessOffer(uint32_t number) {
    NetMsg header = NetFile(MessageType::kOfferedFile, number, number).NewMessage();
    header.PutLong(0);
    header.PutLong(2);
    header.PutByte(1);
    header.PutLong(1000);
    header.PutByte(0);
    header.PutString("endless" + std::to_string(number) + ".txt");
    header.PutString("##action=browse_text");
    header.PutByte(0);
    return header;
}

/// A pravik of this build at the world's address, whose keyboard is a pipe and whose screen a file of the folder.
class PravikAt {
public:
    PravikAt(const TempFolder& home, const std::string& address) : screen(home.Path("screen")) {
        const std::string keys = home.Path("keyboard");
        EXPECT_EQ(mkfifo(keys.c_str(), 0600), 0);
        const std::vector<std::string> command{
            "/bin/sh", "-c", R"(exec "$0" "$1" < "$2" > "$3" 2>&1)", BuiltProgramPath("pravik"), address, keys, screen};
        const std::vector<std::string> environment{"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.Path("config"),
                                                   "XDG_DATA_HOME=" + home.Path("data"), "DISPLAY="};
        child = platform::StartChild(command, environment);
        // Read and written here, so that opening it waits for nobody.
        keyboard = platform::Descriptor(open(keys.c_str(), O_RDWR | O_CLOEXEC));
    }
    ~PravikAt() {
        if (child && !ended) platform::StopChild(*child);
    }

    /// Whether it ended, within the time that a test waits.
    [[nodiscard]] bool Ends() {
        ended = PumpUntil([&] {
            const std::optional<platform::EndedChild> collected = platform::CollectChild();
            return collected && collected->id == child;
        });
        return ended;
    }

    void Type(std::string_view line) {
        const std::string typed = std::string(line) + "\n";
        EXPECT_EQ(write(keyboard.Get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    [[nodiscard]] bool Shows(std::string_view text) const {
        return PumpUntil([&] { return ReadWholeFile(screen).value_or("").find(text) != std::string::npos; });
    }
    std::string Screen() const { return ReadWholeFile(screen).value_or(""); }
    /// The processor time that it has taken, its own and the system's for it.
    std::chrono::milliseconds ProcessorTime() const {
        const std::string stat = ReadWholeFile("/proc/" + std::to_string(child.value_or(0)) + "/stat").value_or("");
        // The fields after the name in parentheses, from the third on: user and system time are the 14th and 15th.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int number = 3; number <= 15 && fields >> field; ++number) {
            if (number >= 14) ticks += std::stol(field);
        }
        return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
    }

private:
    std::string screen;
    std::optional<uint32_t> child;
    platform::Descriptor keyboard;
    bool ended = false;
};

TEST(EndlessOffers, AHundredThousandOffersThatNeverEndLeavePravikAnsweringAtOnce) {
    TempFolder home;
    ScriptedWorld world;
    PravikAt pravik(home, world.Address());
    ASSERT_TRUE(world.AwaitLogin());
    world.Send(to_client::PlayerMob{.value = 1});
    world.Send(to_client::Text{"Ready."});
    ASSERT_TRUE(pravik.Shows("Ready.")) << pravik.Screen();

    constexpr uint32_t kOffers = 100'000;
    const std::chrono::milliseconds before = pravik.ProcessorTime();
    for (uint32_t number = 1; number <= kOffers; ++number) world.Send(EndlessOffer(number));
    world.Send(to_client::Ping{});
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(world.AwaitMessage(MessageType::kPong)) << pravik.Screen();
    const auto answered = std::chrono::steady_clock::now() - sent;
    const std::chrono::milliseconds spent = pravik.ProcessorTime() - before;
    std::printf("pravik answered a ping behind %u endless offers in %.2f s, having spent %.2f s of processor time\n",
                kOffers, std::chrono::duration<double>(answered).count(), std::chrono::duration<double>(spent).count());
    // On the clock the test's own world is in the time too, which a busy machine stretches.
    EXPECT_LT(spent, TimeBudget(1000ms));
    EXPECT_LT(answered, TimeBudget(5000ms));

    // The world hears of every offer beyond the bound that it was refused, and the player is told once.
    EXPECT_EQ(world.Count(MessageType::kFileReceived), kOffers - kMostWaitingOffers);
    const std::string told =
        "1024 files that the world offered are still to come; endless1025.txt, offered beyond "
        "them, is refused, and so is every file that it offers until fewer wait.\n";
    ASSERT_TRUE(pravik.Shows(told)) << pravik.Screen();
    EXPECT_EQ(pravik.Screen().find("is refused"), pravik.Screen().rfind("is refused"));
    // A world that holds the link open is not waited for by a second ".quit".
    pravik.Type(".quit");
    pravik.Type(".quit");
    EXPECT_TRUE(pravik.Ends());
}

}  // namespace
}  // namespace orvak::test
