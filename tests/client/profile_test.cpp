/*
 * Builds the map display twice, first with profiling off and then with it on, and compares the
 * counters read after each build. The display is marked as changed before each one, so that there
 * is something to build.
 */
#include <gmock/gmock.h>

#include <array>
#include <string_view>

#include "api/client_profile.h"
#include "verb_world.h"

// The client's profile: the phases of a display build, each timed and counted while profiling is on.

namespace orvak::test {
namespace {

using ClientProfile = VerbWorld;

TEST_F(ClientProfile, EachPhaseOfABuildIsCountedOnlyWhileProfilingIsOn) {
    std::array<uint64_t, ZalkClient::kProfileCategories> totals{}, counts{};
    front.ResetClientProfile();
    Core().world.displayChanged = true;
    ShowMap();
    // The arrays are filled afresh by each request, and the zero counts here let the second build
    // be checked for exactly 1 without another reset.
    front.RequestClientProfile(totals, counts);
    EXPECT_THAT(counts, testing::Each(0u));

    front.EnableClientProfile(true);
    Core().world.displayChanged = true;
    ShowMap();
    front.RequestClientProfile(totals, counts);
    for (ClientProfileCategory phase :
         {ClientProfileCategory::kBuild, ClientProfileCategory::kFillPanes, ClientProfileCategory::kFillView,
          ClientProfileCategory::kVisParams, ClientProfileCategory::kMapTiles, ClientProfileCategory::kScreenTiles,
          ClientProfileCategory::kPopulate, ClientProfileCategory::kGroupAndBounds, ClientProfileCategory::kSort,
          ClientProfileCategory::kWrapup}) {
        EXPECT_EQ(counts[ToUnderlying(phase)], 1u) << zalkclientProfileNames[ToUnderlying(phase)];
    }
    EXPECT_EQ(std::string_view(zalkclientProfileNames[1]), "GetMapIcons: FillPanes");
    EXPECT_EQ(std::string_view(zalkclientProfileNames[13]), "Render");
    // The null entry after "Render" marks the end of the names, so there are 14, from index 0 to
    // 13.
    EXPECT_EQ(zalkclientProfileNames[14], nullptr);
}

}  // namespace
}  // namespace orvak::test
