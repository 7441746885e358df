#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/icon_keeping_client.h"
#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "support/fresh_user.h"
#include "support/pictures.h"
#include "support/sockets.h"
#include "support/test_server.h"
#include "utils/markup/col_rgba.h"

// A world whose mob walks in an animated icon, waves with flick() and glows with animate(), played by a client in
// the test's process that draws what the display lists name.

namespace orvak::test {
namespace {

using client::MapIcon;

/// A window's front end that tells the colour of a frame.
class FrameNumberingClient : public IconKeepingClient {
public:
    /// The letter of the colour that the frame with that handle is painted in; '-' for none.
    char Colour(uint32_t handle) const {
        return handle == 0 || handle > frames.size() ? '-' : Show(*frames[handle - 1])[0];
    }
};

/// 4 by 4 pixels of one letter's colour.
std::string Solid(char letter) {
    const std::string row(4, letter);
    return row + "/" + row + "/" + row + "/" + row;
}

QXGraphic Timed(std::string name, std::string_view letters, float delay) {
    std::string pictures;
    for (const char letter : letters) pictures += (pictures.empty() ? "" : " ") + Solid(letter);
    QXGraphic state = DrawState(std::move(name), pictures);
    for (QXFrame& frame : state.Frames()) frame.delay = delay;
    return state;
}

std::string FileOf(const QXIcon& icon) {
    const IconFileBytes file = *writeIcon(IconType::kNative, icon);
    return std::string(file.begin(), file.end());
}

constexpr const char* kAnimatedWorld = R"(#include "map.qxm"
/turf
	icon = 'floor.qxi'
/mob
	icon = 'walker.qxi'
/world
	view = 2
	icon_size = 4
/mob/Login()
	loc = locate(3, 3, 1)
	src << "in"
/mob/verb/wave()
	flick("wave", src)
/mob/verb/glow()
	animate(src, color = "#ff0000", alpha = 128, time = 20)
)";

class AnimatedWorld : public testing::Test {
protected:
    void SetUp() override {
        std::string map = "\"a\" = (/turf,/area)\n\n(1,1,1) = {\"\n";
        for (int row = 0; row < 6; ++row) map += std::string(6, 'a') + "\n";
        server.folder.Write("game/map.qxm", map + "\"}\n");
        // Walking: red, green, blue for 3 ticks each, for ever. Waving: white, then black, a tick each.
        server.folder.Write("game/walker.qxi", FileOf(IconOf({Timed("", "RGB", 3), Timed("wave", "WK", 1)})));
        server.folder.Write("game/floor.qxi", FileOf(IconOf({Timed("", "S", 1)})));
        server.Start(kAnimatedWorld, {}, "0");
        ASSERT_NE(server.GetServerPort(), 0u) << server.log;
        front.InitClient();
        front.TurnSupportedGlitzOn(static_cast<uint8_t>(EffectFlag::kGraphics));
        front.GuestLogin();
        front.HandleLink("orvak://127.0.0.1:" + std::to_string(server.GetServerPort()));
        ASSERT_TRUE(PumpUntil([&] { return Mob() && !Mob()->Has(client::kIconPending) && Mob()->icon != 0; }))
            << front.debug;
    }
    void TearDown() override { front.CloseClient(); }

    /// The player's mob in a list built now, or null.
    const MapIcon* Mob() {
        client::MapIconList* list = nullptr;
        front.GetMapIcons(nullptr, &list, 0, 1);
        const client::ZalkClientCore& core = *front.Core();
        if (!list || core.world.playerMob == client::kNoClientId) return nullptr;
        for (const MapIcon& entry : list->Entries()) {
            if (entry.cid == MakeMobCid(core.world.playerMob)) return &entry;
        }
        return nullptr;
    }
    /// The colours that the mob shows from now until `done` says so, each change once.
    std::string Watch(const std::function<bool(const std::string&)>& done) {
        std::string seen;
        EXPECT_TRUE(PumpUntil([&] {
            const MapIcon* mob = Mob();
            const char colour = mob ? front.Colour(mob->icon) : '-';
            if (seen.empty() || seen.back() != colour) seen += colour;
            return done(seen);
        })) << seen;
        return seen;
    }

    FreshUser user;
    TestServer server;
    FrameNumberingClient front;
};

TEST_F(AnimatedWorld, TheMobWalksInStepWithTimeAndAFlickPlaysOnceAndReturns) {
    const std::string walking = Watch([](const std::string& seen) { return seen.size() >= 5; });
    std::printf("walking: %s\n", walking.c_str());
    EXPECT_NE(std::string("RGBRGBRGB").find(walking), std::string::npos) << walking;

    ASSERT_TRUE(front.ParseCommand("wave"));
    const std::string waving = Watch([](const std::string& seen) {
        const size_t black = seen.find('K');
        return black != std::string::npos && black + 1 < seen.size();
    });
    std::printf("waving: %s\n", waving.c_str());
    const size_t white = waving.find('W');
    ASSERT_NE(white, std::string::npos) << waving;
    EXPECT_EQ(waving[white + 1], 'K') << "the flick's frames in their order";
    EXPECT_NE(std::string("RGB").find(waving[white + 2]), std::string::npos) << "back to walking";
    EXPECT_EQ(waving.find('W', white + 1), std::string::npos) << "the flick plays once";
}

TEST_F(AnimatedWorld, AnAnimationMovesTheColourAndAlphaBetweenFrames) {
    ASSERT_TRUE(front.ParseCommand("glow"));
    std::vector<uint32_t> colours;
    ASSERT_TRUE(PumpUntil([&] {
        const MapIcon* mob = Mob();
        if (mob && mob->color != client::kNoColor && (colours.empty() || colours.back() != mob->color)) {
            colours.push_back(mob->color);
        }
        return colours.size() >= 3;
    })) << front.debug;
    for (const uint32_t colour : colours) {
        const ColRGBA rgba = u4cToColor(colour);
        std::printf("colour: r %d g %d b %d a %d\n", rgba.r, rgba.g, rgba.b, rgba.a);
    }
    const ColRGBA first = u4cToColor(colours[0]), last = u4cToColor(colours.back());
    EXPECT_EQ(last.r, 255);
    EXPECT_LT(last.g, first.g) << "green fades on the way to red";
    EXPECT_LT(last.a, first.a) << "and the mob grows fainter";
    EXPECT_GE(last.a, 128);
}

}  // namespace
}  // namespace orvak::test
