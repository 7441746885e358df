/*
 * Computes visibility over a small fixed map, then switches seeing everything on and off to check
 * that this changes which tiles are seen but not line of sight or infrared. WalledView supplies
 * the tiles through ReadCell, SetParams changes the settings, and Compute has to run before
 * VisibilityAt reflects them.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "utils/geometry/map_view.h"

namespace orvak {
namespace {

/// A 5 by 3 window, lit everywhere, with a wall right of the eye and something warm at its left edge.
class WalledView final : public MapView {
public:
    WalledView() { SetParams({.width = 5, .height = 3, .seesInfrared = true}); }

    void SeeAll(bool on) {
        // Starts from the current settings, so that the size and infrared sight given in the
        // constructor survive the switch.
        ViewSettings wanted = Settings();
        wanted.seesAll = on;
        SetParams(wanted);
    }

protected:
    TileSight ReadCell(int column, int row) const override {
        // Cells count from 1. The eye is at the middle, (3, 2), so this wall hides (5, 2) on the
        // same row.
        const bool isWall = column == 4 && row == 2;
        const uint8_t infrared = column == 1 && row == 2 ? 9 : 0;
        return {.light = 5, .infrared = infrared, .isTransparent = !isWall};
    }
    // Nothing to do here: the test reads its results through VisibilityAt.
    void OnVisibleCell(int, int, Visibilities) override {}
};

TEST(MapView, SeeingAllMarksEveryTileSeenAndKeepsLineOfSightAndInfrared) {
    WalledView view;
    ASSERT_TRUE(view.Compute());
    // The baseline has to show the tile as unseen, or the later checks would pass without the
    // switch doing anything.
    const Visibilities behindWall = view.VisibilityAt(5, 2);
    EXPECT_FALSE(behindWall.Has(Visibility::kSeen));
    EXPECT_FALSE(behindWall.Has(Visibility::kInLineOfSight));
    ASSERT_TRUE(view.VisibilityAt(2, 2).Has(Visibility::kInLineOfSight));
    ASSERT_TRUE(view.VisibilityAt(1, 2).Has(Visibility::kInfrared));

    view.SeeAll(true);
    ASSERT_TRUE(view.Compute());
    // Compute returns true only when it had something to work out again.
    EXPECT_FALSE(view.Compute()) << "nothing changed";
    for (int column = 1; column <= 5; ++column) {
        for (int row = 1; row <= 3; ++row) EXPECT_TRUE(view.VisibilityAt(column, row).Has(Visibility::kSeen));
    }
    EXPECT_FALSE(view.VisibilityAt(5, 2).Has(Visibility::kInLineOfSight));
    EXPECT_TRUE(view.VisibilityAt(2, 2).Has(Visibility::kInLineOfSight));
    EXPECT_TRUE(view.VisibilityAt(1, 2).Has(Visibility::kInfrared));

    view.SeeAll(false);
    ASSERT_TRUE(view.Compute());
    // The mark is withdrawn again, not left over from the earlier pass.
    EXPECT_FALSE(view.VisibilityAt(5, 2).Has(Visibility::kSeen));
}

}  // namespace
}  // namespace orvak
