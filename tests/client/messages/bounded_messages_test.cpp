// Messages of a world that would make the client keep or walk far more than the session's map and tables hold: each
// must cost memory and time in proportion to what the client can keep, whatever its counts say.

#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "net/protocol/image_messages.h"
#include "net/protocol/map_messages.h"
#include "support/cost_meter.h"

namespace orvak::client {
namespace {

using namespace to_client;
using testing::HasSubstr;

constexpr size_t kMegabyte = size_t{1} << 20;

struct BoundedMessages : testing::Test {
    BoundedMessages() {
        world().server = {.version = 515, .build = 1613, .worldVersion = 515, .wideIds = true, .wideVerbIds = true};
        core().sendToWorld = [](const NetMsg&) { return true; };
    }
    ZalkClientCore& core() { return *front.Core(); }
    ClientWorld& world() { return core().world; }
    void Receive(uint16_t type, const std::vector<uint8_t>& body) { core().dispatcher.Dispatch(NetMsg(type, body)); }
    template <typename Fields>
    void Receive(Fields fields) {
        core().dispatcher.Dispatch(
            NetMsg(EncodeMessage(std::move(fields), {.wideVerbIds = true, .wideRecordIds = true})));
    }
    /// Receives a message, which must cost at most that much time at full speed and that much memory.
    template <typename Send>
    void ExpectCheap(Send&& send, std::chrono::milliseconds time, size_t memory) {
        const test::Cost cost = test::MeasureCost(send);
        EXPECT_LT(cost.time, test::TimeBudget(time));
        EXPECT_LT(cost.peakGrowth, test::MemoryBudget(memory));
    }
    static std::vector<uint8_t> Bytes(std::string_view hex) {
        std::vector<uint8_t> bytes;
        for (size_t at = 0; at + 1 < hex.size(); at += 2)
            bytes.push_back(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
        return bytes;
    }
    bool Marked(uint16_t x, uint16_t y, uint16_t z) {
        const MapCell* cell = world().GetMapCell(x, y, z);
        return cell && cell->cellFlags.Has(CellFlag::kNamedByChanges);
    }

    test::RecordingClient front;
};

TEST_F(BoundedMessages, AMarkOfEveryCellOfTheLargestMapMakesNoMoreCellsThanTheSideListHolds) {
    // A map of 65535 x 65535 tiles and a window of 15 x 15, then the whole map on every level marked.
    Receive(62, Bytes("ffffffff0f000f000f000f000d000d000100010001000100"));
    ExpectCheap([&] { Receive(201, Bytes("01010001000000000000fefffeffffff")); }, std::chrono::milliseconds(500),
                100 * kMegabyte);
    EXPECT_EQ(world().Side().Count(), SideCells::kLimit);
    EXPECT_TRUE(Marked(0, 0, 0));
    EXPECT_TRUE(Marked(SideCells::kLimit - 1, 0, 0)) << "the first tiles of the walk";
    EXPECT_FALSE(Marked(0, 1, 0));
    EXPECT_EQ(front.debug, "");

    // Clearing the same box reaches every cell that was made, and makes none.
    ExpectCheap([&] { Receive(201, Bytes("00010001000000000000fefffeffffff")); }, std::chrono::milliseconds(500),
                50 * kMegabyte);
    EXPECT_FALSE(Marked(0, 0, 0));
    EXPECT_FALSE(Marked(SideCells::kLimit - 1, 0, 0));
}

TEST_F(BoundedMessages, ABoxThroughEveryLevelStillReachesTheWindowOnTheLastLevel) {
    Receive(MapGeometry{.map = {60, 60}, .buffer = {15, 15}, .padded = {15, 15}, .view = {13, 13}});
    Receive(MapWindow{.shape = {15, 15, 60, 60}, .corner = {20, 20, 65535}, .turfs = std::vector<uint32_t>(225, 3)});
    // Levels 0 to 65535 of the whole map: 236 million tiles.
    const CellSpan everything{.isBox = true, .first = {0, 0, 0}, .last = {59, 59, 65535}};
    ExpectCheap([&] { Receive(CellMarks{.groups = {{.mode = CellMarks::kMark, .spans = {everything}}}}); },
                std::chrono::milliseconds(500), 100 * kMegabyte);
    EXPECT_TRUE(Marked(20, 20, 65535));
    EXPECT_TRUE(Marked(34, 34, 65535));
    EXPECT_TRUE(Marked(59, 59, 17)) << "the first levels, as far as the side list goes";
    EXPECT_FALSE(Marked(0, 0, 100));
    EXPECT_EQ(world().Side().Count(), SideCells::kLimit);

    // The same box a thousand times over in one message walks no further than the client holds.
    CellMarks again{.groups = {{.mode = CellMarks::kClear, .spans = std::vector<CellSpan>(1000, everything)}}};
    ExpectCheap([&] { Receive(again); }, std::chrono::milliseconds(500), 50 * kMegabyte);
    EXPECT_THAT(front.debug, HasSubstr("Message 201 names more cells than the client holds"));
    EXPECT_TRUE(Marked(20, 20, 65535)) << "a refused message changes nothing";
}

TEST_F(BoundedMessages, AHundredMillionTurfsInTwoMegabytesCostWhatTheirBytesDo) {
    Receive(MapGeometry{.map = {10000, 10000}, .buffer = {15, 15}, .padded = {15, 15}, .view = {13, 13}});
    Receive(MapWindow{.shape = {15, 15, 10000, 10000}, .corner = {0, 0, 0}, .turfs = std::vector<uint32_t>(225, 3)});
    // One box of 10000 x 10000 cells: turf 7, then runs of 256.
    std::vector<uint8_t> body = {1, 0, 0, 0, 0, 0, 0, 0x0F, 0x27, 0x0F, 0x27, 0, 0, 7, 0, 0, 0};
    for (uint64_t cells = 1; cells < 100'000'000; cells += 256) body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0xFF, 255});
    ASSERT_GT(body.size(), 1'900'000u);
    ExpectCheap([&] { Receive(202, body); }, std::chrono::milliseconds(1000), 100 * kMegabyte);
    EXPECT_EQ(front.debug, "");
    EXPECT_EQ(world().GetMapCell(14, 14, 0)->turf, 7u);
    EXPECT_EQ(world().Side().Count(), SideCells::kLimit);
    ASSERT_NE(world().GetMapCell(9999, 5, 0), nullptr) << "the first rows, as far as the side list goes";
    EXPECT_EQ(world().GetMapCell(9999, 5, 0)->turf, 7u);
    EXPECT_EQ(world().GetMapCell(9999, 6, 0), nullptr);
}

TEST_F(BoundedMessages, TheHighestIdOfEveryTableCostsItsRecordAndNotItsNumber) {
    constexpr uint32_t kHighest = 0xFFFFFE;
    ExpectCheap(
        [&] {
            Receive(MobAppearance{kHighest, kHighest});
            Receive(ObjAppearance{kHighest, kHighest - 1});
            Receive(AreaAppearance{kHighest, kHighest - 2});
            Receive(IdArrayItems{.id = kHighest, .items = {kHighest - 3}});
            Receive(VerbDefinition{.verb = kHighest, .exists = true, .name = "look"});
            Receive(VisualContents{.entries = {{.holder = VisualHolder::kImage, .id = kHighest}}});
        },
        std::chrono::milliseconds(200), 20 * kMegabyte);
    EXPECT_NE(world().GetMob(kHighest), nullptr);
    EXPECT_NE(world().Movables(MovableKind::kObj).Get(kHighest), nullptr);
    EXPECT_NE(world().GetArea(kHighest), nullptr);
    EXPECT_NE(world().GetAppearanceList(kHighest), nullptr);
    EXPECT_NE(world().GetVerb(kHighest), nullptr);
    EXPECT_NE(world().GetImage(kHighest), nullptr);
    EXPECT_NE(world().Appearances().Get(kHighest - 3), nullptr);

    // 0xFFFFFF is past what a world's table can hold.
    Receive(IdArrayItems{.id = kHighest + 1, .items = {5}});
    Receive(MobAppearance{kHighest + 1, 6});
    EXPECT_EQ(world().GetAppearanceList(kHighest + 1), nullptr);
    EXPECT_EQ(world().GetMob(kHighest + 1), nullptr);

    // The records made below far ids come to their slots as the tables fill up to them.
    for (uint32_t id = 0; id < 5000; ++id) Receive(AreaAppearance{id, 10});
    EXPECT_NE(world().GetArea(4999), nullptr);
    EXPECT_NE(world().GetArea(kHighest), nullptr);
    EXPECT_EQ(world().Areas().Live(), 5001u);
}

TEST_F(BoundedMessages, AListOfThreeHundredThousandNewAppearancesTakesLessThanASecond) {
    std::vector<uint32_t> ids(300'000);
    for (uint32_t at = 0; at < ids.size(); ++at) ids[at] = 1000 + at;
    ExpectCheap([&] { Receive(IdArrayItems{.id = 0xFFFFFE, .items = ids}); }, std::chrono::milliseconds(1000),
                200 * kMegabyte);
    EXPECT_EQ(world().GetAppearanceList(0xFFFFFE)->appearances.size(), ids.size());
}

}  // namespace
}  // namespace orvak::client
