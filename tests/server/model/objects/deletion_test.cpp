/*
 * Deletes objects that are referred to from many places and checks that each of those places lets
 * go. An object can go by an explicit delete or by losing its last reference. RootedValue reads as
 * null once its object is deleted, which is how the tests see that it has gone. The tests also
 * cover what deletion hands on: turfs to the default area, and a map instance's place to a new
 * obj.
 */
#include "server/model/objects/deletion.h"

#include <gmock/gmock.h>

#include "server/model/map/areas.h"
#include "server/model/map/locations.h"
#include "server/model/map/vis_contents.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/mob_links.h"
#include "server/model/objects/tags.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

class Deletion : public testing::Test, protected test::TestWorld {
    // A deletion that leaves things inconsistent may only show as a report, so each test must end
    // without one.
    void TearDown() override { EXPECT_EQ(reports, ""); }
};

TEST_F(Deletion, LeavesNoReferenceBehind) {
    const StringId held = DeclareVar(datum, "held");
    const RootedValue bag(New(obj, Turf(1, 1)));
    const RootedValue item(New(mob, bag.Get()));
    const OwnedValue holder = New(obj);
    const OwnedValue marker = New(image, bag.Get());
    const OwnedValue list = NewList();
    // This names the bag's contents under another tag with the same datum, so clearing plain obj
    // values alone would miss it.
    SetObjVar(holder.Get(), held, {ValueTag::kObjContents, bag->datum});
    // Only the association holds the new datum; the count of live datums below shows that its
    // value was released.
    SetListAssociation(*GetList(list.Get()), bag.Get(), New(datum).Get());
    SetObjectTag(bag.Get(), Text("bag"));
    AddVisContent(holder.Get(), bag.Get());

    DeleteObject(kNullValue, bag.Get());
    EXPECT_EQ(bag.Get(), kNullValue);
    // The mob inside is deleted along with the bag.
    EXPECT_EQ(item.Get(), kNullValue);
    EXPECT_EQ(GetVarValue(holder.Get(), held), kNullValue);
    EXPECT_EQ(GetList(list.Get())->items[0], kNullValue);
    EXPECT_TRUE(GetList(list.Get())->associations.IsEmpty());
    EXPECT_EQ(world.datums.LiveCount(), 0u);
    EXPECT_EQ(FindStringId("bag"), kNoId);
    EXPECT_EQ(GetVisualSlot(holder.Get()), nullptr);
    // The image was in the bag but survives, with its loc cleared.
    EXPECT_EQ(GetValueLoc(marker.Get()), kNullValue);
    EXPECT_EQ(world.map.extras.Find(Turf(1, 1).datum), nullptr);
}

TEST_F(Deletion, OfAnAreaGivesItsTurfsToTheDefaultArea) {
    const TypeId cave = AddType("/area/cave", area);
    const AreaId outside = GetAreaIdOf(Turf(0, 0));
    const RootedValue made(New(cave, Turf(2, 2)));
    // An area type has one instance, so the second New returns the first area and adds a turf to
    // it.
    EXPECT_EQ(New(cave, Turf(3, 2)).Get(), made.Get());

    DeleteObject(kNullValue, made.Get());
    EXPECT_EQ(GetAreaIdOf(Turf(3, 2)), outside);
    // Once the default area itself is deleted, the turf has no area to fall back on.
    DeleteArea(outside);
    EXPECT_EQ(GetAreaIdOf(Turf(3, 2)), kNoId);
}

TEST_F(Deletion, OfAMobTakesItOutOfGroups) {
    const OwnedValue leader = New(mob);
    {
        // The follower dies at the end of this block, and links in both directions must go with
        // it.
        const OwnedValue follower = New(mob);
        AddMobLink(leader->datum, follower->datum);
        AddMobLink(follower->datum, leader->datum);
    }
    EXPECT_TRUE(GetMob(leader->datum)->group.empty());
    EXPECT_TRUE(GetMob(leader->datum)->inGroups.empty());
}

TEST_F(Deletion, OfAMapObjectLetsItReturn) {
    world.resourceRefs.push_back({MakeTypePathValue(obj)});
    world.mapInstances.push_back({Turf(4, 4), 0});
    const auto placed = [] { return ContentsItemAt(GetContentsHeads(Turf(4, 4)), 0); };
    CreatePendingMapInstances();
    // The second call adds nothing while the placed obj is still there.
    CreatePendingMapInstances();
    EXPECT_EQ(world.objs.LiveCount(), 1u);
    EXPECT_EQ(GetPendingInstanceLoc(placed()), Turf(4, 4));

    DeleteObject(kNullValue, placed());
    EXPECT_EQ(placed(), kNullValue);
    CreatePendingMapInstances();
    EXPECT_NE(placed(), kNullValue);
}

TEST_F(Deletion, VisualContentsRefuseCyclesAndHoldWhatTheyShow) {
    const OwnedValue outer = New(obj);
    const Value middle = New(obj, Turf(0, 0)).Get();
    const Value inner = New(mob, Turf(1, 0)).Get();
    EXPECT_TRUE(AddVisContent(outer.Get(), middle));
    EXPECT_TRUE(AddVisContent(middle, Turf(1, 0)));
    EXPECT_FALSE(AddVisContent(outer.Get(), middle));
    // The circle would run through a turf: outer shows middle, middle shows Turf(1, 0), and inner
    // stands on that turf.
    EXPECT_FALSE(AddVisContent(inner, outer.Get()));
    EXPECT_FALSE(AddVisContent(Turf(0, 0), Turf(0, 0)));

    // Off the map, middle is kept by the list of outer alone. Removing it there destroys it, which
    // also ends its own showing of the turf.
    MoveMovableTo(middle, kNullValue);
    EXPECT_EQ(GetRefCount(middle), 1u);
    EXPECT_TRUE(RemoveVisContents(outer.Get(), middle));
    EXPECT_FALSE(ValueRefExists(middle));
    EXPECT_TRUE(GetVisLocs(Turf(1, 0)).empty());
}

}  // namespace
}  // namespace orvak::server
