#include "server/players/browser/web_client_state.h"

#include "server/model/map/change_marks.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/types.h"
#include "server/model/tables/web_images.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/hosted_world.h"

namespace orvak::test {
namespace {

using server::WebObjChange;
using server::WebObjChanges;

class WebClientState : public HostedWorld {
protected:
    void SetUp() override { host.Start("/obj/thing\n"); }

    server::OwnedValue NewThing() {
        const Value type = server::TypePathToValue(server::FindStringId("/obj/thing"));
        return server::NewObj(kNullValue, type.datum, kNullValue);
    }
};

TEST_F(WebClientState, ARecordReportsWhatChangedSinceItWasSent) {
    server::WebMapObjs records;
    const server::OwnedValue thing = NewThing();
    const WebObjChanges first = server::UpdateWebMapObj(records, thing.Get());
    EXPECT_TRUE(first.HasAll(
        {WebObjChange::kRefreshed, WebObjChange::kAppearance, WebObjChange::kResend, WebObjChange::kIdentity}));

    // The sender has sent it all; nothing has changed since.
    server::SetWebObjChanges(records, {}, WebObjChanges::FromBits(0xFFFF));
    EXPECT_EQ(server::UpdateWebMapObj(records, thing.Get()), WebObjChanges(WebObjChange::kRefreshed));

    // As the world's own setters do, the change moves the movable's counter on.
    server::GetMovable(thing.Get())->pixelOffsets.x = 5;
    server::BumpMovableChangeCounter(*server::GetMovable(thing.Get()));
    server::SetWebObjChanges(records, {}, WebObjChanges::FromBits(0xFFFF));
    EXPECT_EQ(server::UpdateWebMapObj(records, thing.Get()),
              WebObjChanges({WebObjChange::kRefreshed, WebObjChange::kPixelOffsets}));
    EXPECT_TRUE(server::HasWebObjChanges(records, WebObjChange::kPixelOffsets, WebObjChange::kPixelOffsets));

    // An object that is not there changes nothing.
    EXPECT_EQ(server::UpdateWebMapObj(records, {ValueTag::kObj, 9999}), WebObjChanges());
    EXPECT_EQ(records.Size(), 1u);
}

TEST(WebObjSets, RecordsAreFoundByTheirObjectsAfterOthersLeave) {
    server::WebMapObjs records;
    bool isNew = false;
    for (uint32_t id = 0; id < 1000; ++id) records.FindOrAdd({ValueTag::kMob, id * 7}, isNew).extraMode = id % 200;
    for (uint32_t id = 0; id < 1000; id += 3) records.Remove({ValueTag::kMob, id * 7});
    EXPECT_EQ(records.Size(), 666u);
    for (uint32_t id = 0; id < 1000; ++id) {
        const server::WebMapObj* found = records.Find({ValueTag::kMob, id * 7});
        ASSERT_EQ(found != nullptr, id % 3 != 0) << id;
        if (found) {
            EXPECT_EQ(found->extraMode, id % 200);
        }
    }
    EXPECT_FALSE(records.Contains({ValueTag::kObj, 7}));
}

TEST_F(WebClientState, OnlyABrowserKnowsObjects) {
    StandInPlayer program;
    const server::OwnedValue thing = NewThing();
    EXPECT_FALSE(server::WebClientKnowsObject(program.index, thing.Get()));
    program.Client().kindBits.Set(server::ConnectionKind::kWeb);
    EXPECT_FALSE(server::WebClientKnowsObject(program.index, thing.Get()));
    server::UpdateWebMapObj(server::WebStateOf(program.Client())->objects, thing.Get());
    EXPECT_TRUE(server::WebClientKnowsObject(program.index, thing.Get()));
    EXPECT_TRUE(server::WebClientKnowsObject(program.index, program.Client().AsValue()));
}

TEST_F(WebClientState, ARenewingIconIsForgottenByEveryBrowserOnceItsTimeHasPassed) {
    StandInPlayer program;
    program.Client().kindBits.Set(server::ConnectionKind::kWeb);
    server::WebClientState& state = *server::WebStateOf(program.Client());
    constexpr ResourceId kIcon = 7;
    server::WebImageRecord whole;
    whole.resource = kIcon;
    server::WebImagePool& pool = server::WebImages();
    const uint32_t id = pool.AddUnique(whole);
    constexpr uint32_t kMarked = 100000;
    pool.MarkRenewed(id, kMarked);
    pool.MarkRenewed(id, kMarked + 50);  // It keeps the time that it was first marked at.

    // Each row: the time of a pass, and whether the browser still has the icon after it.
    constexpr std::pair<uint32_t, bool> kPasses[] = {
        {kMarked - 5000, true},                           // A time that lies ahead is not due.
        {kMarked + 900, true},   {kMarked + 901, false},  // Renewed; its time is now 900 seconds ahead.
        {kMarked + 2701, true},  // 1800 seconds after the renewal: not more than 900 past its time.
        {kMarked + 2702, false},
    };
    for (const auto& [now, isKept] : kPasses) {
        state.sentIcons.insert(kIcon);
        server::ExpireWebImages(now);
        EXPECT_EQ(state.sentIcons.contains(kIcon), isKept) << now;
    }
}

}  // namespace
}  // namespace orvak::test
