#include "server/links/unfinished_input.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "utils/strings/format.h"

namespace orvak::server {
namespace {

/// Links of the plan stand for themselves only: none is touched.
ServerSideLink* Tag(size_t number) {
    return reinterpret_cast<ServerSideLink*>(uintptr_t{64} * (number + 1));
}

/// Holders of unfinished input, some of them named to follow them through a plan.
class Holders {
public:
    /// `count` links, `perAddress` to an address, each holding `memory` of which `fresh` came lately, their addresses
    /// having had `cutLately` cut off.
    void Crowd(size_t count, size_t perAddress, size_t memory, size_t fresh, size_t cutLately = 0) {
        for (size_t number = 0; number < count; ++number) {
            Add(StrFormat("127.1.%zu.%zu", number / perAddress / 250, number / perAddress % 250), memory, fresh,
                cutLately);
        }
    }
    ServerSideLink* Person(std::string_view address, size_t memory, size_t fresh) {
        return Add(std::string(address), memory, fresh);
    }

    std::vector<ServerSideLink*> Plan() const {
        std::vector<UnfinishedInput::Holder> holders;
        size_t held = 0;
        for (size_t index = 0; index < memories.size(); ++index) {
            holders.push_back({.address = addresses[index],
                               .memory = memories[index],
                               .fresh = freshes[index],
                               .cutLately = cutLatelies[index],
                               .link = Tag(index)});
            held += memories[index];
        }
        std::vector<ServerSideLink*> cuts;
        for (const UnfinishedInput::Holder* cut : UnfinishedInput::PlanCuts(holders, held)) cuts.push_back(cut->link);
        return cuts;
    }
    size_t HeldAfter(const std::vector<ServerSideLink*>& cuts) const {
        const std::set<ServerSideLink*> cut(cuts.begin(), cuts.end());
        size_t held = 0;
        for (size_t index = 0; index < memories.size(); ++index) {
            if (!cut.contains(Tag(index))) held += memories[index];
        }
        return held;
    }

private:
    ServerSideLink* Add(std::string address, size_t memory, size_t fresh, size_t cutLately = 0) {
        addresses.push_back(std::move(address));
        memories.push_back(memory);
        freshes.push_back(fresh);
        cutLatelies.push_back(cutLately);
        return Tag(memories.size() - 1);
    }

    std::vector<std::string> addresses;
    std::vector<size_t> memories;
    std::vector<size_t> freshes;
    std::vector<size_t> cutLatelies;
};

constexpr size_t kPaste = 300'000;

/// Crowds that pass the bound between them, beside a player who left "say hel" unfinished, a newcomer typing a name,
/// a player whose paste is on its way, and a link that holds nothing.
TEST(UnfinishedInput, ACrowdThatFillsTheBoundGoesBeforeThoseWithinTheirShareAndAPasteOnItsWay) {
    struct Case {
        const char* crowd;
        size_t count, perAddress, memory, fresh, cutLately;
    };
    const Case cases[] = {
        {"half lines typed at 1.1 KB a second, 5 an address", 1'000, 5, 52'000, 2'200, 0},
        {"64 KB each left standing, an address each", 800, 1, 65'536, 0, 0},
        {"150 KB bursts that have just come, 5 an address", 400, 5, 150'000, 150'000, 0},
        {"1 MB lines, 20 from one address", 60, 20, 1'000'000, 0, 0},
        {"half lines of 200 KB that come back as they are cut off, an address each", 260, 1, 200'000, 200'000, 400'000},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.crowd);
        Holders holders;
        holders.Crowd(each.count, each.perAddress, each.memory, each.fresh, each.cutLately);
        ServerSideLink* const unfinishedSay = holders.Person("127.200.0.1", 7, 0);
        ServerSideLink* const newcomer = holders.Person("127.200.0.2", 5, 5);
        ServerSideLink* const paste = holders.Person("127.200.0.3", kPaste, kPaste);
        ServerSideLink* const idle = holders.Person("127.200.0.4", 0, 0);
        const std::vector<ServerSideLink*> cuts = holders.Plan();
        EXPECT_THAT(cuts, testing::Not(testing::AnyOf(testing::Contains(unfinishedSay), testing::Contains(newcomer),
                                                      testing::Contains(paste), testing::Contains(idle))));
        EXPECT_LE(holders.HeldAfter(cuts), UnfinishedInput::kLeftAfterCut);
        // No more is cut than brings it there.
        EXPECT_GT(holders.HeldAfter(cuts) + each.memory, UnfinishedInput::kLeftAfterCut);
    }
}

TEST(UnfinishedInput, EachAddressLosesItsStalestLinksAndNoAddressFallsBelowItsShare) {
    Holders holders;
    // Twenty links of one address that have stood still and one of another that is arriving outweigh between them
    // what forty others hold, each within its share.
    holders.Crowd(40, 1, 700'000, 0);
    std::vector<ServerSideLink*> oneAddress;
    for (size_t number = 0; number < 20; ++number) {
        oneAddress.push_back(holders.Person("127.9.9.9", 1'000'000 + number, number % 2 == 0 ? 0 : 900'000));
    }
    ServerSideLink* const large = holders.Person("127.200.0.9", 20'000'000, 20'000'000);
    const std::vector<ServerSideLink*> cuts = holders.Plan();
    ASSERT_FALSE(cuts.empty());
    // The ten that have stood still first, the largest of them first; then the rest of that address, which still
    // holds more that is not fresh, and the large one, far beyond its share, however fresh.
    const std::vector<ServerSideLink*> stalest(cuts.begin(), cuts.begin() + std::min<size_t>(10, cuts.size()));
    for (size_t number = 0; number < stalest.size(); ++number) EXPECT_EQ(stalest[number], oneAddress[18 - 2 * number]);
    EXPECT_THAT(cuts, testing::Contains(large));
    EXPECT_LE(holders.HeldAfter(cuts), UnfinishedInput::kLeftAfterCut);
    for (size_t number = 0; number < 40; ++number) EXPECT_THAT(cuts, testing::Not(testing::Contains(Tag(number))));
}

TEST(UnfinishedInput, NothingIsCutWhileTheBoundIsKept) {
    Holders holders;
    holders.Crowd(100, 1, UnfinishedInput::kLeftAfterCut / 100, 0);
    EXPECT_THAT(holders.Plan(), testing::IsEmpty());
}

}  // namespace
}  // namespace orvak::server
