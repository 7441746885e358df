/*
 * Draws single objects into bitmaps and PNG files through a client whose front end paints in
 * software. The fixture sets up a mob with a hat overlay but leaves the icons unloaded, so each
 * test decides whether a picture can be drawn at once or has to wait. Requests come in as direct
 * calls, as a reference lookup or as messages from the world, and waiting ones are taken up again
 * by IconsArrived after LoadIcons. A last test shifts icon offsets without any client.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "api/url_resource_info.h"
#include "client/display/render/object_pictures.h"
#include "client/messages/request_pass.h"
#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "support/fresh_user.h"
#include "support/manual_timers.h"
#include "support/pictures.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"

// Pictures of single objects: the object's own display list, drawn by the library into a bitmap and a PNG file.

namespace orvak::test {
namespace {

// Icon numbers are resource ids and look numbers are appearance ids. The body's look, 10, returns
// as the final 0a of the reference text that a test below looks up.
constexpr uint32_t kBodyIcon = 1, kHatIcon = 2;
constexpr uint32_t kBodyLook = 10, kHatLook = 11;

/// A front end whose icons are drawn in the test, and which counts the pictures that it is asked to draw.
class PictureFrontEnd : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    // The pointer leads into the map, whose elements stay in place when others are added. Null
    // means that the front end holds no such icon.
    QXIcon* FindIconObject_CIO(uint32_t resource) override {
        const auto found = icons.find(resource);
        return found == icons.end() ? nullptr : &found->second;
    }
    /// Draws each entry's frame at its place, over those before it.
    bool Render_CIO(client::MapIconList* list, PixBits& image) override {
        // Counted before anything is drawn, so a call with an empty list counts too.
        ++renders;
        image = PixBits(list->context.pixel_width, list->context.pixel_height);
        for (const client::MapIcon& entry : list->Entries()) {
            const PixBits* frame = Frame(entry.icon);
            // An entry whose handle matches no frame leaves the picture as it is.
            if (!frame) continue;
            for (int y = 0; y < frame->Height(); ++y) {
                for (int x = 0; x < frame->Width(); ++x) {
                    const int px = entry.x + x, py = entry.y + y;
                    // Parts of a frame beyond the picture are cut off. Without crop this happens
                    // to the hat's two left columns, which land at x -2 and -1.
                    const bool inside = px >= 0 && py >= 0 && px < image.Width() && py < image.Height();
                    // A fully transparent pixel keeps what was drawn below it; other pixels
                    // replace it without blending.
                    if (inside && frame->At(x, y).a != 0) image.At(px, py) = frame->At(x, y);
                }
            }
        }
        return true;
    }
    // Searches all frames for the handle that LoadIcons gave them. Handles must differ across
    // icons, since the first match is taken.
    const PixBits* Frame(uint32_t handle) {
        for (auto& [resource, icon] : icons) {
            for (const QXGraphic& state : icon.States()) {
                for (const QXFrame& frame : state.Frames()) {
                    if (static_cast<uint32_t>(frame.block) == handle) return frame.SharedBits().operator->();
                }
            }
        }
        return nullptr;
    }
    std::map<uint32_t, QXIcon> icons;
    int renders = 0;
};

/// A mob of 4 by 4 pixels, red, with a hat overlay whose blue half reaches 2 pixels to the left of it.
class ObjectPictures : public testing::Test {
protected:
    ObjectPictures() {
        // Has to come first, because the lines below work on the core of the started client.
        front.InitClient();
        client::ClientWorld& world = Core().world;
        world.geometry.iconWidth = world.geometry.iconHeight = world.geometry.tileHeight = 4;
        world.geometry.format = 0;
        // The overlay is stored as an id, so the hat's look may be defined after the body that
        // wears it.
        Define(kBodyLook, kBodyIcon).overlays = {kHatLook};
        Define(kHatLook, kHatIcon).pixelX = -2;
        world.SetMovableAppearance(client::MovableKind::kMob, 1, 0, kBodyLook);
    }
    ~ObjectPictures() override { front.CloseClient(); }

    client::ZalkClientCore& Core() { return *front.Core(); }

    // Gives a new look without states and with the icon asked for; callers set overlays and
    // offsets through the returned reference.
    client::ClientAppearance& Define(uint32_t id, uint32_t icon) {
        client::ClientAppearance& look = *Core().world.Appearances().Create(id, 0);
        look.states = {};
        look.icon = icon;
        return look;
    }

    /// Both icons loaded, each frame with a handle of its own.
    void LoadIcons() {
        front.icons[kBodyIcon] = DrawIcon("RRRR/RRRR/RRRR/RRRR");
        front.icons[kHatIcon] = DrawIcon("..BB/..BB/..BB/..BB");
        // The numbering runs on from one icon to the next, so a handle alone tells which frame an
        // entry means.
        int handle = 100;
        for (auto& [id, icon] : front.icons) {
            icon.ForEachFrame([&](QXFrame& frame) { frame.block = handle++; });
            // The resource table knows them as loaded, with the animation tables that a load builds.
            client::ClientResource* record = Core().resources.Add(id, 0x100 + id, RscType::kIcon);
            // A failed assertion leaves this helper but not the test that called it.
            ASSERT_NE(record, nullptr);
            record->flags.Clear(client::ResourceFlag::kMissing);
            record->flags.Set(client::ResourceFlag::kIconLoaded);
            record->tileWidth = record->tileHeight = 4;
            Core().resources.BuildIconTables(id, icon);
        }
    }

    // The order of these members matters: the front end is built on the manual timers, so it is
    // declared after them and destroyed before them.
    FreshUser user;
    ManualTimers manual;
    PictureFrontEnd front{manual.timers};
};

TEST_F(ObjectPictures, AnObjectIsDrawnWithItsOverlayAndCropGrowsThePictureToHoldIt) {
    LoadIcons();
    PixBits picture;
    // The picture keeps the tile's 4 by 4 pixels. The hat stands at x -2, so its blue columns 2
    // and 3 fall on columns 0 and 1 of the mob.
    ASSERT_EQ(Core().pictures.RenderIconsToImage(MakeMobCid(1), picture, false), client::ObjectPictures::kDrawnPicture);
    EXPECT_EQ(Show(picture), "BBRR/BBRR/BBRR/BBRR");

    // With crop the picture is 2 pixels wider, and everything in it 2 pixels further right.
    ASSERT_EQ(Core().pictures.RenderIconsToImage(MakeMobCid(1), picture, true), client::ObjectPictures::kDrawnPicture);
    EXPECT_EQ(Show(picture), "..BBRR/..BBRR/..BBRR/..BBRR");
    // The list of the latest drawing stays readable afterwards. The hat's frame begins at -2 and
    // the mob's ends at 4, which makes 6 pixels, and both entries move right by 2.
    const client::MapIconList& list = Core().pictures.List();
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.context.pixel_width, 6);
    EXPECT_EQ(list.icons[0].x, 2);  // The mob's own icon.
    EXPECT_EQ(list.icons[1].x, 0);
    EXPECT_EQ(front.renders, 2);
}

TEST_F(ObjectPictures, AnObjectWhoseIconsAreNotLoadedIsNotDrawnUntilTheyAre) {
    PixBits picture;
    EXPECT_EQ(Core().pictures.RenderIconsToImage(MakeMobCid(1), picture, true), client::ObjectPictures::kIconsPending);
    // A pending picture does not reach the front end at all.
    EXPECT_EQ(front.renders, 0);

    // A picture file asked for meanwhile waits, and is written once the icons are there.
    const UrlResourceInfo* answered = nullptr;
    std::string name, contents;
    uint32_t crc = 0, drawn = 0, size = 0;
    int answers = 0;
    // The callback is handed over to the picture code, and the test keeps no ownership of it.
    auto* callback = new ClassyCallback([&](ClassyCallback& done) {
        ++answers;
        answered = static_cast<const UrlResourceInfo*>(done.GetVoidCallbackData());
        if (!answered) return;
        // Name, numbers and file contents are copied while the callback runs. Afterwards the
        // pointer is compared with null and not read through.
        name = answered->name;
        crc = answered->crc;
        drawn = answered->drawn;
        size = answered->size;
        contents.resize(size);
        EXPECT_EQ(std::fread(contents.data(), 1, size, answered->file), size);
    });
    Core().pictures.RenderObjectToPng(MakeMobCid(1), callback);
    EXPECT_EQ(answers, 0);
    LoadIcons();
    // Loading the icons does not by itself answer the request; this call makes the waiting
    // pictures be tried again.
    Core().pictures.IconsArrived();
    ASSERT_EQ(answers, 1);
    ASSERT_NE(answered, nullptr);
    // The name is the object's reference text without its brackets and 0x: kind 3, then id 1 in
    // six digits.
    EXPECT_EQ(name, "ref3000001.png");
    EXPECT_EQ(drawn, 1u);
    // The checksum covers the bytes of the whole PNG file, not the pixels.
    EXPECT_EQ(crc, Crc32Update(kCrc32Start, AsBytes(contents)));
    const std::optional<PixBits> read = readPixels(IconFileBytes(contents.begin(), contents.end()));
    ASSERT_TRUE(read);
    // A picture file is drawn with crop, hence the same 6 columns as in the direct call with crop.
    EXPECT_EQ(Show(*read), "..BBRR/..BBRR/..BBRR/..BBRR");
}

TEST_F(ObjectPictures, ALookAloneIsDrawnByItsReferenceAsAnObjectIs) {
    LoadIcons();
    std::string name, contents;
    int answers = 0;
    // Value kind 58, an appearance, and its id in the low 24 bits.
    Core().lookups.Lookup("[0x3a00000a]", new ClassyCallback([&](ClassyCallback& done) {
                              ++answers;
                              const auto* answered = static_cast<const UrlResourceInfo*>(done.GetVoidCallbackData());
                              if (!answered) return;
                              name = answered->name;
                              contents.resize(answered->size);
                              EXPECT_EQ(std::fread(contents.data(), 1, answered->size, answered->file), answered->size);
                          }),
                          false);
    // The icons were loaded beforehand, so the answer is there when Lookup returns.
    ASSERT_EQ(answers, 1);
    EXPECT_EQ(name, "ref3a00000a.png");
    const std::optional<PixBits> read = readPixels(IconFileBytes(contents.begin(), contents.end()));
    ASSERT_TRUE(read);
    EXPECT_EQ(Show(*read), "..BBRR/..BBRR/..BBRR/..BBRR");
}

TEST_F(ObjectPictures, AWaitingPictureIsCancelledWhenTheClientIsCleared) {
    int answers = 0;
    // No icon is loaded here, so the request has to wait.
    Core().pictures.RenderObjectToPng(MakeMobCid(1), new ClassyCallback([&](ClassyCallback&) { ++answers; }));
    Core().ClearClientState();
    Core().pictures.IconsArrived();
    // Clearing drops the callback silently, not even calling it with null, unlike a request
    // cancelled by the world, which gets an empty answer.
    EXPECT_EQ(answers, 0);
}

TEST_F(ObjectPictures, TheWorldIsSentThePictureItAskedForOnceItsIconsLoadAndNothingForOneItGaveUp) {
    std::vector<NetMsg> sent;
    // Captures what the client would send, and reports success so that the client takes the
    // messages as sent.
    Core().sendToWorld = [&](const NetMsg& message) {
        sent.push_back(message);
        return true;
    };
    const to_client::TaggedValue mob{.tag = ValueTag::kMob, .datum = 1};
    Core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::Render{.request = 7, .object = mob})));
    // The same object under another request number: the two wait separately, and one can be given
    // up without the other.
    Core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::Render{.request = 8, .object = mob})));
    EXPECT_TRUE(sent.empty()) << "the icons are still loading";
    Core().dispatcher.Dispatch(
        NetMsg(EncodeMessage(to_client::CancelRequest{.request = 8, .code = CancelCode::kRender})));
    // Giving up request 8 is answered at once, with an empty picture. It therefore comes before
    // the answer to request 7.
    ASSERT_EQ(sent.size(), 1u);

    LoadIcons();
    Core().pictures.IconsArrived();
    ASSERT_EQ(sent.size(), 2u) << "the request given up is not answered again";
    const auto cancelled = DecodeMessage<to_server::Rendered>(sent[0].Body());
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->request, 8u);
    EXPECT_TRUE(cancelled->picture.empty());
    const auto answer = DecodeMessage<to_server::Rendered>(sent[1].Body());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request, 7u);
    // The checksum sent along matches the picture bytes in the same message.
    EXPECT_EQ(answer->crc, Crc32Update(kCrc32Start, answer->picture));
    const std::optional<PixBits> read = readPixels(answer->picture);
    ASSERT_TRUE(read);
    EXPECT_EQ(Show(*read), "..BBRR/..BBRR/..BBRR/..BBRR");
}

TEST_F(ObjectPictures, AFirstPictureAsksForTheIconsOfTheLooksKnownAndOneWhoseIconsCannotComeIsAnsweredWithNone) {
    std::vector<NetMsg> sent;
    Core().sendToWorld = [&](const NetMsg& message) {
        sent.push_back(message);
        return true;
    };
    // Looks that came while the front end showed no graphics, whose icons were never asked for.
    for (const uint32_t icon : {kBodyIcon, kHatIcon})
        ASSERT_NE(Core().resources.Add(icon, 0x100 + icon, RscType::kIcon), nullptr);
    const to_client::TaggedValue mob{.tag = ValueTag::kMob, .datum = 1};
    Core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::Render{.request = 7, .object = mob})));
    // The resources are known but not loaded, so the request waits, and asking for the picture
    // marks both icons as used.
    EXPECT_TRUE(sent.empty()) << "the icons are on their way";
    for (const uint32_t icon : {kBodyIcon, kHatIcon}) {
        EXPECT_TRUE(Core().resources.Get(icon)->flags.Has(client::ResourceFlag::kUsedAsIcon)) << icon;
    }

    // With graphics turned off no icon is fetched, so nothing is waited for.
    front.TurnRequestedGlitzOff(static_cast<uint8_t>(EffectFlag::kGraphics));
    Core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::Render{.request = 8, .object = mob})));
    // Request 8 is answered at once with an empty picture, and nothing is sent here for request 7.
    ASSERT_EQ(sent.size(), 1u);
    const auto answer = DecodeMessage<to_server::Rendered>(sent[0].Body());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->request, 8u);
    EXPECT_TRUE(answer->picture.empty());
}

TEST_F(ObjectPictures, APictureThatWouldGrowPastAnyScreenIsNotDrawnAndOneJustWithinIs) {
    LoadIcons();
    struct Case {
        const char* what;
        int16_t hatX, farX;
        uint16_t maptextWidth;
        int drawn;
    };
    // The limit is 4096 pixels, itself included. In the last case the hat begins at -4092 and the
    // mob ends at 4, exactly 4096 wide; in the first the overlays span from -16000 to 16004.
    const Case cases[] = {
        {"overlays 16,000 pixels to either side", -16000, 16000, 0, client::ObjectPictures::kNotDrawn},
        {"a map text 30,000 pixels wide", -2, 0, 30000, client::ObjectPictures::kNotDrawn},
        {"an overlay that leaves the picture 4096 pixels wide", -4092, 0, 0, client::ObjectPictures::kDrawnPicture},
    };
    constexpr uint32_t kFarLook = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mob keeps its look throughout; each case changes the looks behind it and so has to
        // set every value that an earlier case changed.
        Core().world.Appearances().Get(kHatLook)->pixelX = c.hatX;
        Define(kFarLook, kHatIcon).pixelX = c.farX;
        client::ClientAppearance& body = *Core().world.Appearances().Get(kBodyLook);
        body.overlays = {kHatLook, kFarLook};
        body.maptext = c.maptextWidth ? "far" : "";
        body.maptextWidth = c.maptextWidth;
        // The front end serves all the cases, so the drawing is counted as a difference.
        const int renders = front.renders;
        PixBits picture;
        EXPECT_EQ(Core().pictures.RenderIconsToImage(MakeMobCid(1), picture, true), c.drawn);
        EXPECT_EQ(front.renders - renders, c.drawn == client::ObjectPictures::kDrawnPicture ? 1 : 0);
        EXPECT_LE(picture.Width(), 4096);
    }
}

TEST_F(ObjectPictures, TheFrontEndIsAskedEvenForAnEmptyPictureAndTheLibraryDrawsNoneItself) {
    PixBits picture;
    // No mob 99 exists. Its empty list has no icons to wait for, so the front end is asked and the
    // result counts as drawn.
    EXPECT_EQ(Core().pictures.RenderIconsToImage(MakeMobCid(99), picture, true), client::ObjectPictures::kDrawnPicture);
    EXPECT_EQ(front.renders, 1);
    EXPECT_EQ(Core().pictures.List().count, 0u);

    // The qualified name bypasses the override of the test's front end and reaches the library's
    // own version, which draws nothing and returns false.
    EXPECT_FALSE(front.ZalkClient::Render_CIO(&Core().pictures.List(), picture));
}

TEST_F(ObjectPictures, APictureCountsAsAFrameAndTellsTheWorldThatTheClientShowsGraphics) {
    std::vector<NetMsg> sent;
    Core().sendToWorld = [&](const NetMsg& message) {
        sent.push_back(message);
        return true;
    };
    Core().world.playerMob = 1;  // the client plays, and reports its effects
    // Sends whatever is due from the start. With that cleared away, the first message of the later
    // call can be put down to the picture.
    client::SendResourceRequests(Core());
    sent.clear();
    const uint32_t frames = Core().world.framesBuilt;
    PixBits picture;
    // No icons are loaded in this test, and the attempt is counted as a frame all the same.
    Core().pictures.RenderIconsToImage(MakeMobCid(1), picture, false);
    EXPECT_EQ(Core().world.framesBuilt, frames + 1);

    client::SendResourceRequests(Core());
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent[0].View().type, MessageType::kEffectFlags);
    const auto effects = DecodeMessage<to_server::EffectsChanged>(sent[0].Body());
    ASSERT_TRUE(effects);
    EXPECT_TRUE(effects->value.Has(EffectFlag::kGraphics));
}

TEST(ObjectIconOffsets, AKeepTogetherGroupMovesOnlyByItsOpenerAndOtherGroupsMoveWhole) {
    std::vector<client::AtomIcon> icons(4);
    // Equal offsets everywhere, so a difference after the shift comes from the icon's place in a
    // group.
    for (client::AtomIcon& icon : icons) icon.offsets = PixelOffsets(10, 10, 0, 0);
    icons[0].group_open = 1;
    icons[0].appearance_flags = client::kKeepTogether;
    icons[1].group_close = 1;
    icons[2].group_open = 1;
    icons[3].group_close = 1;
    // With the second point at zero, a moved offset loses the first point: x goes from 10 to 6 and
    // y from 10 to 8.
    client::ShiftAtomIconOffsets(icons, PixelPoint(4, 2), PixelPoint(0, 0));
    EXPECT_EQ(icons[0].offsets.x, 6);
    EXPECT_EQ(icons[1].offsets.x, 10);  // Inside the kept group.
    EXPECT_EQ(icons[2].offsets.x, 6);
    EXPECT_EQ(icons[3].offsets.y, 8);
    EXPECT_EQ(icons[2].group_open, 1);  // Restored after the walk.
}

}  // namespace
}  // namespace orvak::test
