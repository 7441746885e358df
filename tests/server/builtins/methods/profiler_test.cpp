#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/players/hosted_world.h"

namespace orvak::test {
namespace {

constexpr std::string_view kWorld = R"(
/world/proc/MapProfile(command)
	return world.Profile(command, "sendmaps", "list")
)";

class MapProfileTest : public HostedWorld {
protected:
    /// The length of the list form of the map sending profile, and whether all past its heading is null.
    std::pair<uint32_t, bool> Profile(int command) {
        const server::OwnedValue argument(MakeNumberValue(static_cast<float>(command)));
        const Value args[] = {argument.Get()};
        const auto result = server::OwnedValue::Adopt(server::CallProcByName(
            kNullValue, server::kServerQuery, server::InternPermanentString("MapProfile"), kWorldValue, args));
        const server::ListRecord* list = server::GetList(result.Get());
        if (!list) return {0, false};
        const auto items = list->Items();
        const bool isNullPastHeading = std::all_of(items.begin() + std::min<size_t>(3, items.size()), items.end(),
                                                   [](Value v) { return v.IsNull(); });
        return {list->length, isNullPastHeading};
    }
};

// A clear keeps the room of the rows that it emptied.
TEST_F(MapProfileTest, AClearGivesNullInTheRoomOfTheRowsThatItEmptied) {
    host.Start(kWorld);
    StandInPlayer ann;
    ann.LogIn("Ann");
    Profile(0);
    Tick(2);
    const auto [shown, isShownNull] = Profile(0);
    ASSERT_GT(shown, 3u);
    EXPECT_FALSE(isShownNull);
    EXPECT_EQ(Profile(2), std::pair(shown, true));
    EXPECT_EQ(Profile(0), std::pair(3u, true));
}

}  // namespace
}  // namespace orvak::test
