/*
 * Checks how a Cid, a kind with an index, is turned into reference text or a packed number, read
 * back from text, compared and named. The conversions take the world because a turf's number
 * depends on the map's size and on the level in view. In the packed form the tag stands above 24
 * bits of index, so 0x2000005 is tag 2 with index 5.
 */
#include <gtest/gtest.h>

#include "client/world/cid_queries.h"

#include <bit>

#include "support/debug_recorder.h"

namespace orvak::client {
namespace {

TEST(CidQueries, ReferenceTextsReadBackForTheTagsAPlayerMayType) {
    EXPECT_EQ(RefTextToCid("[0x2000005]"), MakeObjCid(5));
    EXPECT_EQ(RefTextToCid("[0x3000007] and more"), MakeMobCid(7));
    // Well formed, but its tag is refused. Text after the closing bracket is ignored, while a
    // missing bracket on either side makes the whole text invalid.
    EXPECT_EQ(RefTextToCid("[0x5000005]"), std::nullopt);
    EXPECT_EQ(RefTextToCid("[0x2000005"), std::nullopt);
    EXPECT_EQ(RefTextToCid("0x2000005]"), std::nullopt);

    ClientWorld world;
    EXPECT_EQ(CidToRef(world, MakeObjCid(5)), "[0x2000005]");
    // This index needs more than 24 bits, so the text writes the tag 2 followed by all eight hex
    // digits of the index, 01000001.
    EXPECT_EQ(CidToRef(world, MakeObjCid(0x1000001)), "[0x201000001]");
    EXPECT_EQ(CidToRef(world, MakeMobCid(kNoClientId)), "null");
}

TEST(CidQueries, NumbersAndLiteralTextsAreWrittenAsTheyRead) {
    ClientWorld world;
    const std::string texts[] = {"plain", "say \"hi\"\n"};
    // The index field carries the value itself: the bits of a signed number or of a float, or a
    // position in `texts`. Position 2 is past the two texts and gives null.
    const struct {
        Cid cid;
        std::string_view ref;
    } kCases[] = {
        {{CidKind::kWholeNumber, 42}, "42"},
        {{CidKind::kWholeNumber, static_cast<uint32_t>(-7)}, "-7"},
        {{CidKind::kNumber, std::bit_cast<uint32_t>(2.5F)}, "2.5"},
        {{CidKind::kText, 0}, "\"plain\""},
        {{CidKind::kText, 1}, R"("say \"hi\"\n")"},
        {{CidKind::kText, 2}, "null"},
        {{CidKind::kVerb, 3}, "null"},
    };
    for (const auto& [cid, ref] : kCases) {
        EXPECT_EQ(CidToRef(world, cid, texts), ref) << static_cast<int>(cid.kind) << " " << cid.index;
    }
}

TEST(CidQueries, TheEmbeddedNumberPacksTheWorldsTagWithTheIndex) {
    test::DebugRecorder bugs;
    ClientWorld world;
    world.mapWidth = 10;
    world.mapHeight = 4;
    world.MoveViewWindow(0, 0, 1);
    EXPECT_EQ(CidToEmbeddedDotNum(world, MakeMobCid(5)), 0x3000005u);
    EXPECT_EQ(CidToEmbeddedDotNum(world, MakeObjCid(6)), 0x2000006u);
    EXPECT_EQ(CidToEmbeddedDotNum(world, MakeAreaCid(7)), 0x4000007u);
    EXPECT_EQ(CidToEmbeddedDotNum(world, MakeTurfIndexCid(8)), 0x1000008u);
    // Level 1 comes from the view window set above: (1 * 4 + 2) * 10 + 3 = 63 is the turf's index.
    EXPECT_EQ(CidToEmbeddedDotNum(world, MakeTurfCid(3, 2)), 0x1000000u + (1 * 4 + 2) * 10 + 3);
    EXPECT_EQ(bugs.Take(), "");
    EXPECT_EQ(CidToEmbeddedDotNum(world, {CidKind::kVerb, 1}), kNoEmbeddedDotNum);
    EXPECT_EQ(bugs.Take(), "BUG: CidToEmbeddedDotNum: unexpected ref type 4\n");
}

TEST(CidQueries, TurfsByCoordinatesAndByIndexAreEqualWhenTheyNameOneTile) {
    ClientWorld world;
    world.mapWidth = 10;
    world.mapHeight = 4;
    world.MoveViewWindow(0, 0, 0);
    EXPECT_TRUE(CidsEqual(world, MakeTurfCid(3, 2), MakeTurfIndexCid(2 * 10 + 3)));
    // The index is 23 on both sides, so only the kind tells them apart.
    EXPECT_FALSE(CidsEqual(world, MakeTurfCid(3, 2), MakeMobCid(23)));
    EXPECT_EQ(MakeTurfCidForCoords(world, 3, 2, 1), MakeTurfIndexCid((1 * 4 + 2) * 10 + 3));
    EXPECT_EQ(CidToRef(world, MakeTurfCid(3, 2)), "[0x1000017]");
}

TEST(CidQueries, NamesComeFromTheAppearanceOrItsFallbackWhileItIsAPlaceholder) {
    ClientWorld world;
    ClientAppearance* rat = world.Appearances().Create(1, 0);
    rat->name = "rat";
    rat->states = {};
    world.SetMovableAppearance(MovableKind::kMob, 4, 0, 1);
    world.tick = 1;
    // Look 2 was never created, so it is still a placeholder and the name comes from look 1, which
    // the mob wore before.
    world.SetMovableAppearance(MovableKind::kMob, 4, 0, 2);
    EXPECT_EQ(ClientGetCidName(world, MakeMobCid(4)), "rat");
    EXPECT_TRUE(IsMobUndefined(world, 4));
    EXPECT_FALSE(IsMobUndefined(world, kNoClientId));
}

}  // namespace
}  // namespace orvak::client
