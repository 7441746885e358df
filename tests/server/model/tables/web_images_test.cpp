/*
 * Checks the records kept for icons shown in browsers: how they are registered, found, counted and
 * released, and how a frame or a converted icon is reached through them. The fixture hosts a world
 * with one icon of two states and leaves it unregistered, so a test registers the icon before it
 * looks records up, while a frame request needs no such step. The last test starts a server of its
 * own, because it needs an icon that running code has made.
 */
#include "server/model/tables/web_images.h"

#include <gmock/gmock.h>

#include "icons/formats/icon_files.h"
#include "server/builtins/icons/icon_store.h"
#include "server/links/web/icon_frame_route.h"
#include "server/model/values/ref_counts.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/browser/web_values.h"
#include "server/players/hosted_world.h"
#include "support/allocation_faults.h"
#include "support/pictures.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

using server::WebImageRecord;
using server::WebImages;

class WebImageRecords : public HostedWorld {
protected:
    void SetUp() override {
        // Twelve pictures over four directions make three frames each. The four frames of spin
        // last 1, 2, 3 and 4 ticks, so that a wrong frame shows up as a wrong time.
        QXGraphic walk = DrawState("walk", "R R R G G G B B B K K K", 4);
        QXGraphic spin = DrawState("spin", "R G B W", 1, StateFlag::kRewind);
        for (int frame = 0; frame < 4; ++frame) spin.At(frame, 0).delay = static_cast<float>(frame + 1);
        const std::optional<IconFileBytes> icon = writeIcon(IconType::kNative, IconOf({walk, spin}));
        // The file has to lie in the folder before the start, because the code names it. Its id
        // can be looked up only once the world has its resources.
        host.folder.Write("game/hero.qxi", AsText(ByteView(*icon)));
        host.Start("/obj/icon = 'hero.qxi'\n");
        hero = server::world.resources->FindIdByName("hero.qxi");
    }

    // The key sets only the icon and the state, which finds the first frame of the first
    // direction; next leads on from there. The lookup is not checked, so the state must be
    // registered before the call.
    const WebImageRecord& FirstOf(std::string_view state) {
        WebImageRecord key;
        key.resource = hero;
        key.state = server::FindStringId(state);
        return *WebImages().Find(*WebImages().FindKey(key));
    }

    ResourceId hero = kNoId;
};

TEST_F(WebImageRecords, EveryFrameOfEveryStateHasARecordOnce) {
    ASSERT_TRUE(server::RegisterWebIconStates(hero));
    const size_t count = WebImages().Count();
    // 12 frames of walking, 4 of spinning, and the whole icon.
    EXPECT_EQ(count, 17u);
    // A second registration answers false and adds nothing.
    EXPECT_FALSE(server::RegisterWebIconStates(hero));
    EXPECT_EQ(WebImages().Count(), count);

    // Directions outer, frames inner; the sheet counts frame by frame, with the directions inner.
    std::vector<uint16_t> sheet;
    // The walk ends where Find answers null for next. With four directions the index is frame * 4
    // + direction, so the second direction has 1, 5 and 9.
    for (const WebImageRecord* record = &FirstOf("walk"); record; record = WebImages().Find(record->next)) {
        sheet.push_back(record->sheetIndex);
    }
    EXPECT_EQ(sheet, (std::vector<uint16_t>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
    // A rewinding state goes back through its middle frames.
    EXPECT_EQ(FirstOf("spin").cycle, 1 + 2 + 3 + 4 + 2 + 3);
    // The indexes run on from state to state: walk takes 0 to 11, so spin begins at 12.
    EXPECT_EQ(FirstOf("spin").sheetIndex, 12);
}

TEST_F(WebImageRecords, TheLastReleaseOfASizedRecordTakesItsIconsRecords) {
    ASSERT_TRUE(server::RegisterWebIconStates(hero));
    const size_t registered = WebImages().Count();
    const uint32_t walk = FirstOf("walk").id;
    const uint32_t spin = FirstOf("spin").id;
    const uint32_t walkHolders = WebImages().RefCount(walk);

    WebImageRecord sized = FirstOf("walk");
    sized.kind = WebImageRecord::Kind::kSized;
    sized.width = sized.height = 64;
    // A name that nothing else holds, so that only the record keeps it.
    sized.state = server::InternString("walk, drawn large");
    sized.parent = static_cast<uint16_t>(walk);
    const uint32_t large = WebImages().AddUnique(sized);
    // Two holders, so that the first release below must leave the record and the second must take
    // it.
    WebImages().IncRef(large);
    WebImages().IncRef(large);
    // The sized record took one reference on its parent and one on its text, however many holders
    // it has itself.
    EXPECT_EQ(WebImages().RefCount(walk), walkHolders + 1);
    EXPECT_EQ(server::GetRefCount(server::MakeStringValue(sized.state)), 1u);

    // A record of a state stays without holders; it is only forgotten with its icon.
    WebImages().DecRef(spin);
    EXPECT_EQ(WebImages().RefCount(spin), 0u);
    ASSERT_NE(WebImages().Find(spin), nullptr);

    WebImages().DecRef(large);
    ASSERT_NE(WebImages().Find(large), nullptr);
    // The last release removes the sized record and with it the records of walk, spin and the
    // whole icon. The text goes too, since the record held its only reference.
    WebImages().DecRef(large);
    EXPECT_EQ(WebImages().Find(large), nullptr);
    EXPECT_EQ(WebImages().Find(walk), nullptr);
    EXPECT_EQ(WebImages().Find(spin), nullptr);
    EXPECT_FALSE(server::WholeWebIconRecord(hero));
    EXPECT_EQ(server::FindStringId("walk, drawn large"), kNoId);

    // The icon registers again, in the ids that its records left.
    EXPECT_TRUE(server::RegisterWebIconStates(hero));
    // Count does not fall when records go: 17 registered records and the sized one reached 18, and
    // 17 new ones in the freed ids leave it at 18.
    EXPECT_EQ(WebImages().Count(), registered + 1);
    EXPECT_EQ(FirstOf("walk").sheetIndex, 0);
}

TEST_F(WebImageRecords, AnIconIsReadFromTheFormMadeForBrowsersOnceThereIsOne) {
    EXPECT_FALSE(server::GetRscCacheRef(hero));
    QXIcon icon;
    ASSERT_TRUE(server::LoadWebIcon(hero, icon));
    // Two states mean that the icon's own file was read. The form made below has one, so the
    // number of states tells which of the two was loaded.
    EXPECT_EQ(icon.States().size(), 2u);

    // A form of one state, as a conversion in the browsers' cache might have left it.
    const std::optional<IconFileBytes> form = writeIcon(IconType::kNative, IconOf({DrawState("only", "R", 1)}));
    const std::optional<uint32_t> made =
        server::world.resources->FlashCache().AddBytes(ByteView(*form), "", RscType::kIcon);
    ASSERT_TRUE(made);
    // The icon's entry names its converted form by checksum. With it set, a conversion hands back
    // that form instead of making another.
    WebImages().EntryOf(hero).cacheCrc = *made;
    EXPECT_EQ(server::GetRscCacheRef(hero), made);
    EXPECT_EQ(server::ConvertWebIcon(hero), made);
    ASSERT_TRUE(server::LoadWebIcon(hero, icon));
    EXPECT_EQ(icon.States().size(), 1u);
}

TEST_F(WebImageRecords, ARecordThatFindsNoMemoryIsNotAddedAndTheLogSaysSo) {
    if (!FailingAllocation::kAvailable) GTEST_SKIP() << "allocations cannot be made to fail in this build";
    const size_t count = WebImages().Count();
    WebImageRecord record;
    record.resource = hero;
    uint32_t id = 0;
    {
        // Allocations fail only while this object lives. The scope closes before the lookups and
        // the log are checked, so that those run with memory again.
        const FailingAllocation failing;
        id = WebImages().AddUnique(record);
        EXPECT_TRUE(failing.Happened());
    }
    EXPECT_EQ(id, WebImageRecord::kNone16);
    EXPECT_EQ(WebImages().Count(), count);
    EXPECT_FALSE(WebImages().FindKey(record));
    EXPECT_THAT(TakeLog(), testing::HasSubstr("Out of memory!\n"));
    // The same record goes in once memory is back, so the failed attempt left nothing that stands
    // in its way.
    EXPECT_NE(WebImages().AddUnique(record), WebImageRecord::kNone16);
}

TEST_F(WebImageRecords, OnlySizedRecordsAreToldApartBySize) {
    WebImageRecord a;
    a.resource = 1;
    a.width = 32;
    WebImageRecord b = a;
    b.width = 64;
    // Widths 32 and 64 make the same key under the default kind; under kSized the smaller width
    // sorts first.
    EXPECT_EQ(server::CompareWebImageKey(a, b), 0);
    a.kind = b.kind = WebImageRecord::Kind::kSized;
    EXPECT_LT(server::CompareWebImageKey(a, b), 0);
}

TEST_F(WebImageRecords, AFrameIsChosenByDirectionAndTurn) {
    const server::IconFrameRequest east{.resource = hero, .state = server::InternString("walk"), .dir = 4};
    const std::optional<uint32_t> frame = server::IconFrameAt(east);
    ASSERT_TRUE(frame);
    // The request gives the direction as the bit 4, while the record holds its place among the
    // directions of the state, here 2.
    EXPECT_EQ(WebImages().Find(*frame)->dir, 2);
    // The first argument is the turn, the second the direction that is turned. A turn of 1 changes
    // nothing, 2 takes 1 to 2, and 4 and 8 are opposite quarter turns that take 1 to 8 and to 4. A
    // diagonal turns as a whole: 8 takes 5, which is 4 and 1, to 6, which is 4 and 2.
    EXPECT_EQ(server::TurnDir(2, 1), 2);
    EXPECT_EQ(server::TurnDir(4, 1), 8);
    EXPECT_EQ(server::TurnDir(8, 1), 4);
    EXPECT_EQ(server::TurnDir(8, 5), 6);
    EXPECT_EQ(server::TurnDir(1, 5), 5);
}

TEST_F(WebImageRecords, ARewindingStateWalksBackThroughItsFrames) {
    const server::IconFrameRequest spin{.resource = hero, .state = server::InternString("spin")};
    // The frames last 1, 2, 3 and 4 ticks, and the way back goes through the third and the second again.
    const std::pair<float, int> cases[] = {{0.5f, 0}, {2, 1}, {7, 3}, {10.5f, 2}, {13.5f, 1}, {15.5f, 0}};
    // The frames begin at ticks 0, 1, 3 and 6, the way back at 10 and 13, and the cycle starts
    // over at 15. Time 15.5 is therefore 0.5 again, in frame 0.
    for (const auto& [time, frame] : cases) {
        server::world.time = time;
        const std::optional<uint32_t> chosen = server::IconFrameAt(spin);
        ASSERT_TRUE(chosen) << time;
        EXPECT_EQ(WebImages().Find(*chosen)->frame, frame) << time;
    }
}

TEST(WebImageRecordsOfCode, ARecipeOfIconOperationsIsShownAsThePixelsThatItMakes) {
    TestServer server;
    server.folder.Write("game/start.png", AsText(*writePixels(IconType::kPng, Draw("RG/B."))));
    server.Start(R"(
/obj/holder
/world/New()
	var/obj/holder/holder = new
	holder.icon = 'start.png'
	var/icon/I = new('start.png')
	I.Turn(90)
	holder.icon = I.icon
	world.log << "done"
)");
    // The code writes this line last, so the turned icon exists once it appears.
    ASSERT_TRUE(server.RunUntilLogHas("done")) << server.log;
    RscTable& resources = *server::world.resources;
    // The first id after the main resources is the one given to the icon made while running; its
    // type is checked next.
    const ResourceId recipe = resources.MainCount();
    ASSERT_EQ(resources.GetFile(recipe)->type, RscType::kIconOperations);

    ASSERT_TRUE(server::RegisterWebIconStates(recipe));
    const std::optional<uint32_t> crc = server::ConvertWebIcon(recipe);
    ASSERT_TRUE(crc);
    const RscId pixels = server::Icons().GetConvertedResource(recipe);
    EXPECT_EQ(*crc, resources.GetFile(pixels)->crc);
    // A browser is given the address of those pixels, not of the recipe.
    EXPECT_EQ(server::ResourceCacheUrl(recipe), StrCat("/cache/", std::to_string(*crc), ".png"));
    QXIcon shown;
    ASSERT_TRUE(server::LoadWebIcon(recipe, shown));
    // A clockwise quarter turn of RG/B.: the left column read upwards becomes the top row BR, and
    // the right column becomes .G below it.
    EXPECT_EQ(Show(shown), "BR/.G");

    // The holder's icon was replaced by the one made from it, which notes where it came from, once.
    const ResourceId start = resources.FindIdByName("start.png");
    const server::IconOrigin& origin = server::world.iconOrigins.at(recipe);
    EXPECT_EQ(origin.source, start);
    EXPECT_EQ(origin.dir, server::IconOrigin::kNoByte);
    // A later note with another source, 1234, changes nothing: the first origin stays.
    server::NoteDerivedIcon(recipe, 1234, kNoId, 1, 2, 3);
    EXPECT_EQ(server::world.iconOrigins.at(recipe).source, start);
}

}  // namespace
}  // namespace orvak::test
