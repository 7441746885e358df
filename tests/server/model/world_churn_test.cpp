/*
 * Runs rounds of random changes on a small map and checks the world after each round. The fixture
 * owns the random numbers, seeded by the test parameter, and picks places, objects and changes
 * with them; a pick may be null, which the changes have to bear. Four checks then work out
 * contents, overlaps, grid entries and reference counts from the plain fields of the records and
 * compare them with what the world maintains. The grid is brought up to date before it is read,
 * because its changes are gathered first and applied later.
 */
#include <gmock/gmock.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "server/model/appearances/appearance_bounds.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/drawn_rects.h"
#include "server/model/map/locations.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/map/vis_contents.h"
#include "server/model/objects/deletion.h"
#include "server/model/objects/tags.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "support/test_world.h"

// Changes a world at random, and compares all that it keeps up to date step by step with a count made from scratch.

namespace orvak::server {
namespace {

using Tally = std::map<uint64_t, uint32_t>;
using Pairs = std::set<std::pair<uint64_t, uint64_t>>;

template <typename Visit>
void ForEachMovable(Visit visit) {
    world.objs.ForEach([&](ObjId, Movable& movable) { visit(movable); });
    world.mobs.ForEach([&](MobId, Movable& movable) { visit(movable); });
}

// Each seed gives its own run, and a failing one can be repeated by its number. The variable link
// gives objects a slot in which to hold other values, and so lets references form chains and
// cycles.
class Churn : public testing::TestWithParam<int>, protected test::TestWorld {
protected:
    Churn() : TestWorld(40, 36, 2), random(GetParam()) {
        floor = AddType("/turf/floor", turf);
        // The plain turf type has no link, only floor does; Store relies on this difference and
        // changes the type of a turf before it writes to it.
        link = DeclareVar(floor, "link");
        for (const TypeId type : {obj, mob, image}) DeclareVar(type, "link");
        DeclareVar(plain = AddType("/plain", datum), "link");
    }

    // Gives 0 to limit - 1, so limit must be at least 1.
    int Below(int limit) { return static_cast<int>(random() % static_cast<uint32_t>(limit)); }
    // Gives -reach to reach with both ends included: Within(40) is Below(81) - 40.
    int Within(int reach) { return Below(2 * reach + 1) - reach; }

    Value AnyTurf() {
        return MakeTurfValue(static_cast<TurfId>(Below(static_cast<int>(world.map.extent.TurfCount()))));
    }

    // Draws an id and gives null if no counted record has it. The + 1 keeps the limit above zero
    // for an empty table and also tries the id just past the last. The temp list is left out
    // because it belongs to the world and must not be deleted or filled here.
    Value AnyOf(const RecordSlots& table, ValueTag tag) {
        const auto id = static_cast<uint32_t>(Below(static_cast<int>(table.IdLimit()) + 1));
        const bool isUsable = table.FindCounted(id) && Value{tag, id} != Value{ValueTag::kList, kTempList};
        return isUsable ? Value{tag, id} : kNullValue;
    }

    Value AnyMovable() { return Below(2) ? AnyOf(world.objs, ValueTag::kObj) : AnyOf(world.mobs, ValueTag::kMob); }
    // Two picks in three are turfs; the rest are movables, so that things also come to lie inside
    // one another.
    Value AnyPlace() { return Below(3) ? AnyTurf() : AnyMovable(); }

    // All six candidates are drawn before one is chosen. Movables stand in the list twice and are
    // therefore picked twice as often as each other kind.
    Value AnyObject() {
        const Value choices[] = {AnyMovable(),
                                 AnyMovable(),
                                 AnyTurf(),
                                 AnyOf(world.datums, ValueTag::kDatum),
                                 AnyOf(world.images, ValueTag::kImage),
                                 AnyOf(world.lists, ValueTag::kList)};
        return choices[Below(static_cast<int>(std::size(choices)))];
    }

    void Store(OwnedValue value) {
        // The value stays rooted during the changes below, since an overwritten slot may release
        // other objects. If the holder is null nothing takes the value, and a new object goes away
        // with this last reference.
        const RootedValue stored(std::move(value));
        const Value holder = AnyObject();
        if (holder.Is(ValueTag::kTurf) && GetTurfTypeId(holder) != floor) SetTurfType(kNullValue, floor, holder);
        if (ListRecord* list = GetList(holder)) {
            // The key is either the value itself, which the list then holds as key and as
            // associated value, or a turf. A null value is not used as a key.
            SetListAssociation(*list, Below(2) && !stored->IsNull() ? stored.Get() : AnyTurf(), stored.Get());
        } else if (!holder.IsNull()) {
            SetObjVar(holder, link, stored.Get());
        }
    }

    void ChangeMovable(Value movable) {
        if (movable.IsNull()) return;
        switch (Below(6)) {
            case 0: return SetMovableBounds(movable, {Within(40), Within(40), 1 + Below(100), 1 + Below(100)});
            case 1: return SetMovableStepXY(movable, static_cast<float>(Within(50)), static_cast<float>(Within(50)));
            case 2: return SetAtomPixelOffset(movable, &PixelOffsets::x, static_cast<int16_t>(Within(300)));
            case 3: return SetObjectTag(movable, Text("tag " + std::to_string(Below(20))));
            // The place may be null, the movable itself or something inside it. Whether the move
            // happens or not, the checks only ask that the records agree afterwards.
            default: MoveMovableTo(movable, AnyPlace());
        }
    }

    void ChangeSomething() {
        switch (Below(16)) {
            case 0:
            case 1:
            // The returned reference is dropped at once, so a new object lives on only if its
            // place or another holder keeps it.
            case 2: return void(New(Below(2) ? obj : mob, AnyPlace()));
            case 3: return Store(Below(2) ? NewList() : New(plain));
            // Gives an existing object one more holder, possibly itself or something that it
            // already holds.
            case 4: return Store(OwnedValue(AnyObject()));
            case 5: return DeleteObject(kNullValue, AnyObject());
            case 6: return DeleteList(IdIfType(AnyObject(), ValueTag::kList));
            case 7: return void(AddVisContent(AnyPlace(), AnyMovable()));
            case 8: return ClearVisContents(AnyPlace());
            case 9: return SetAtomPixelOffset(AnyTurf(), &PixelOffsets::y, static_cast<int16_t>(Within(100)));
            case 10: return SetTurfType(kNullValue, Below(2) ? turf : floor, AnyTurf());
            case 11: return Store(New(image, AnyPlace()));
            default: return ChangeMovable(AnyMovable());
        }
    }

    std::mt19937 random;
    TypeId floor;
    TypeId plain;
    StringId link;
};

// Compares two accounts of who is where: the loc of each movable, and the chain of contents that
// starts at each turf and movable. A movable in the wrong chain, or missing from its own, makes
// the two sets differ.
void CheckContents() {
    Pairs byLoc;
    Pairs byChain;
    const auto addChain = [&](Value location) {
        ForEachInContents(GetContentsHeads(location), [&](const Movable& movable) {
            // A pair that is already in the set means that a chain lists the same movable twice.
            EXPECT_TRUE(byChain.emplace(location.Bits(), movable.self.Bits()).second);
        });
    };
    ForEachMovable([&](const Movable& movable) {
        if (!movable.loc.IsNull()) byLoc.emplace(movable.loc.Bits(), movable.self.Bits());
        addChain(movable.self);
    });
    for (TurfId turf = 0; turf < world.map.extent.TurfCount(); ++turf) addChain(MakeTurfValue(turf));
    EXPECT_EQ(byLoc, byChain);
}

// Works out from position, bounds and step which turfs a movable reaches besides its own, and
// compares them with the overlaps stored for the turfs.
void CheckOverlaps() {
    Pairs expected;
    ForEachMovable([&](const Movable& movable) {
        const std::optional<TurfPoint> at = TurfValueToXYZ(movable.loc);
        if (!at) return;
        const int left = at->x * 32 + movable.bounds.pos.x + static_cast<int>(movable.stepX);
        const int bottom = at->y * 32 + movable.bounds.pos.y + static_cast<int>(movable.stepY);
        // Eight tiles each way are enough for the ranges in ChangeMovable: an offset of 40, a step
        // of 50 and a size of 100 reach 190 pixels, less than six tiles of 32. Larger ranges there
        // need a larger search here.
        for (int y = at->y - 8; y <= at->y + 8; ++y) {
            for (int x = at->x - 8; x <= at->x + 8; ++x) {
                // The comparisons are strict, so meeting at an edge is no overlap. From 340, a
                // width of 12 ends at 352, where the next tile begins, and does not touch it; a
                // width of 13 does.
                const bool touches = left < (x + 1) * 32 && x * 32 < left + movable.bounds.size.w &&
                                     bottom < (y + 1) * 32 && y * 32 < bottom + movable.bounds.size.h;
                const Value turf = GetTurfAt({x, y, at->z});
                if (touches && !turf.IsNull() && turf != movable.loc) expected.emplace(turf.datum, movable.self.Bits());
            }
        }
    });
    Pairs listed;
    world.map.extras.ForEach([&](TurfId turf, const TurfExtra& extra) {
        for (const Value movable : extra.overlaps) listed.emplace(turf, movable.Bits());
    });
    EXPECT_EQ(listed, expected);
}

void CheckGrid() {
    // Moves and chunk changes that still wait have to be applied first, or the chunks would be
    // compared in an older state.
    FlushMovedSets();
    world.grid.CompactDirtyChunks();
    struct Drawing {
        Value atom;
        QXRect rect;
        int level;
    };
    std::vector<Drawing> drawings;
    ForEachMovable([&](Movable& movable) {
        RecomputeDrawnRect(movable);
        // Only a movable on a turf whose drawing leaves its tile is expected in the grid.
        if (movable.IsOnTurf() && BoundsBeyondTile(movable.drawnRect))
            drawings.push_back({movable.self, movable.mapRect, movable.level});
    });
    // Entries become whole values, tag and id together, so that an obj and a mob of the same id
    // stay apart in one set.
    const auto listedIn = [](const QXRect& chunkRect, int level) {
        std::set<uint64_t> listed;
        for (const AtomSets* chunk : world.grid.ChunksIn(chunkRect, level)) {
            for (const auto entry : chunk->turfs.Entries()) listed.insert(MakeTurfValue(entry.id).Bits());
            for (const auto entry : chunk->objs.Entries()) listed.insert(Value{ValueTag::kObj, entry.id}.Bits());
            for (const auto entry : chunk->mobs.Entries()) listed.insert(Value{ValueTag::kMob, entry.id}.Bits());
        }
        return listed;
    };

    const int side = world.grid.ChunkSide();
    // A chunk borrows the Drawing type for its rect and level and has no atom. Its entries are
    // copied here, before the turf rects are computed again, so that work cannot change what is
    // compared.
    std::vector<std::pair<Drawing, std::set<uint64_t>>> chunks;
    for (int z = 0; z < world.map.extent.MaxZ(); ++z) {
        for (int y = 0; y < world.grid.ChunksUp(); ++y) {
            for (int x = 0; x < world.grid.ChunksAcross(); ++x) {
                // The first chunks also take what lies before the map.
                const QXRect rect(x ? x * side : -100000, y ? y * side : -100000, (x + 1) * side, (y + 1) * side);
                chunks.push_back({{kNullValue, rect, z}, listedIn(rect, z)});
            }
        }
    }
    for (TurfId turf = 0; turf < world.map.extent.TurfCount(); ++turf) {
        RecomputeTurfRect(turf);
        const TurfExtra* extra = GetTurfExtra(turf);
        if (extra && extra->rect) drawings.push_back({MakeTurfValue(turf), extra->rect->mapRect, extra->rect->level});
    }
    for (const auto& [chunk, listed] : chunks) {
        std::set<uint64_t> expected;
        for (const Drawing& drawing : drawings) {
            // A drawing that crosses a border between chunks is expected in each chunk that it
            // meets, on its own level only.
            if (drawing.level == chunk.level && drawing.rect.Intersects(chunk.rect))
                expected.insert(drawing.atom.Bits());
        }
        EXPECT_EQ(listed, expected);
    }
}

// Counts every value slot and every reference by id that the visits reach, then compares the tally
// with the stored counts.
void CheckRefCounts() {
    struct Counter final : ValueVisitor {
        // Tags that refer to the same record in different ways are counted under its base kind.
        void Visit(Value& slot) override { ++found[Value{ValueBaseKind(slot.tag), slot.datum}.Bits()]; }
        Tally found;
    } counter;
    VisitRootedValues(counter);
    VisitWorldValues(counter);
    VisitReferencesById(counter);
    // The temp list has one reference that no visit finds, so it is added by hand.
    ++counter.found[Value{ValueTag::kList, kTempList}.Bits()];

    for (const ValueTag tag : {ValueTag::kObj, ValueTag::kMob, ValueTag::kArea, ValueTag::kImage, ValueTag::kDatum,
                               ValueTag::kList, ValueTag::kString}) {
        // Free ids are compared too. The tally gives 0 for what was never visited, so a reference
        // left behind to a deleted record shows as a difference.
        for (uint32_t id = 0; id < detail::kCountTables[TagToByte(tag)]->IdLimit(); ++id) {
            // GetRefCount answers 0 for a permanent text although slots refer to it, so it cannot
            // be compared.
            if (tag == ValueTag::kString && GetStringEntry(id).permanent) continue;
            const Value value{tag, id};
            ASSERT_EQ(GetRefCount(value), counter.found[value.Bits()]) << static_cast<int>(tag) << ":" << id;
        }
    }
}

TEST_P(Churn, BookkeepingEqualsARecount) {
    // Stops after the first round that fails, since later rounds would only repeat the damage. A
    // full run makes 30 * 300 = 9000 changes.
    for (int round = 0; round < 30 && !HasFailure(); ++round) {
        for (int change = 0; change < 300; ++change) ChangeSomething();
        // Each third round gives the map 28 to 43 tiles a side and one or two levels, so it may
        // shrink under the objects on it as well as grow.
        if (round % 3 == 2) ResizeMap(28 + Below(16), 28 + Below(16), 1 + Below(2));
        world.ticks += 200;
        CollectMapCells();

        CheckContents();
        CheckOverlaps();
        CheckGrid();
        CheckRefCounts();
        EXPECT_EQ(reports, "");
    }
    // Guards against a run that passes only because hardly anything was left to compare.
    EXPECT_GT(world.objs.LiveCount(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Churn, testing::Values(1, 2, 3));

}  // namespace
}  // namespace orvak::server
