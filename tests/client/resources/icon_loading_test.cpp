/*
 * Exercises how cached files become icons and sounds in the front end. RegisterIcon marks a
 * resource as used and reads its file into an object that the front end supplies. A stream of icon
 * operations first needs the pictures that it names; until each has arrived or failed, which
 * FileReceived reports by CRC, the stream waits and output is held back. The icon it plays is then
 * stored in the cache under a CRC of its own, and the link from the stream's CRC to it outlives
 * Clear. IconFrontEnd owns the icon objects and records what was loaded and released.
 */
#include <gmock/gmock.h>

#include <array>
#include <map>

#include "client/recording_client.h"
#include "client/resources/file_transfers.h"
#include "client/resources/icon_loading.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "icons/operations/op_stream.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/message_type.h"
#include "net/protocol/to_client.h"
#include "support/pictures.h"
#include "support/temp_folder.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/strings/format.h"

namespace orvak::client {
namespace {

/// A front end that gives the client an icon object for each id it asks for, and notes which it was told are loaded.
class IconFrontEnd : public test::RecordingClient {
public:
    // Only looks, unlike GetIconObject_CIO: asking for an id that has no object returns null and
    // adds nothing to the map.
    QXIcon* FindIconObject_CIO(uint32_t id) override {
        const auto icon = icons.find(id);
        return icon == icons.end() ? nullptr : icon->second.Get();
    }
    // Notes the release but leaves the object in the map, so the front end's own reference to it
    // stays.
    void ReleaseIcon_CIO(uint32_t id, bool unloaded) override { released.push_back({id, unloaded}); }
    QXIcon* GetIconObject_CIO(uint32_t id) override {
        // The first request for an id inserts an empty reference and fills it; later ones return
        // the same object. The caller gets a plain pointer, and the map keeps the ownership.
        RefPtr<QXIcon>& icon = icons[id];
        if (!icon) icon = MakeRef<QXIcon>();
        return icon.Get();
    }
    void IconLoaded_CIO(uint32_t id) override { loaded.push_back(id); }
    void LoadSound_CIO(uint32_t id, uint8_t type, std::FILE*, uint32_t size) override {
        soundsLoaded.push_back({id, type, size});
    }

    std::map<uint32_t, RefPtr<QXIcon>> icons;
    std::vector<uint32_t> loaded;
    std::vector<std::pair<uint32_t, bool>> released;
    std::vector<std::array<uint32_t, 3>> soundsLoaded;  ///< Id, type and size.
};

TEST(IconLoading, AnIconThatIsUsedIsReadFromTheCacheIntoTheFrontEndsObject) {
    test::TempFolder folder;
    IconFrontEnd front;
    ZalkClientCore& core = *front.Core();
    core.resources.OpenCache(folder.Path("orvak.rsc"));
    // Slashes divide the rows, so this picture is 2 wide and 3 high, the sizes expected of the
    // record below.
    const std::optional<IconFileBytes> png = writePixels(IconType::kPng, test::Draw("RG/BW/KS"));
    ASSERT_TRUE(png);
    const uint32_t crc = core.resources.MainCache().AddBytes(*png, "a.png", RscType::kPng).value();
    core.resources.Add(0, crc, RscType::kPng);
    // The file is in the cache, so it is read within this call and no arrival has to be simulated.
    core.resources.RegisterIcon(0);
    EXPECT_EQ(front.loaded, std::vector<uint32_t>{0});
    const ClientResource* record = core.resources.Get(0);
    EXPECT_TRUE(record->flags.Has(ResourceFlag::kIconLoaded));
    EXPECT_EQ(record->tileWidth, 2);
    EXPECT_EQ(record->tileHeight, 3);

    // Its default frame is its one still frame, at its own size; an icon that is not there has none.
    uint16_t width = 0, height = 0;
    EXPECT_EQ(front.GetIconDefaultFrame(0, &width, &height), record->stillFrame);
    EXPECT_NE(record->stillFrame, 0xFFFFu);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
    // An id without a resource gives 0xFFFF and the world's own icon width. The height is not
    // wanted, and a null pointer for it is accepted.
    EXPECT_EQ(front.GetIconDefaultFrame(7, &width, nullptr), 0xFFFFu);
    EXPECT_EQ(width, core.world.geometry.iconWidth);
}

TEST(IconLoading, ASoundWithAKeepTimeIsHandedToTheFrontEnd) {
    test::TempFolder folder;
    IconFrontEnd front;
    ZalkClientCore& core = *front.Core();
    core.resources.OpenCache(folder.Path("orvak.rsc"));
    const uint32_t crc = core.resources.MainCache().AddBytes(AsBytes("OggS"), "b.ogg", RscType::kSound).value();
    core.resources.Add(0, crc, RscType::kSound);
    // Setting the time is enough to have the sound loaded; nothing has asked to play it.
    EXPECT_TRUE(core.resources.SetKeepTime(0, 50));
    EXPECT_EQ(front.GetKeepTime(0), 50);
    EXPECT_EQ(front.GetKeepTime(9), 0);
    ASSERT_EQ(front.soundsLoaded.size(), 1u);
    // Resource 0, type 2 and the 4 bytes of "OggS".
    EXPECT_EQ(front.soundsLoaded[0], (std::array<uint32_t, 3>{0, 2, 4}));
    EXPECT_FALSE(front.LookupSound(7));
}

/// A client with its cache, into which the tests put files as the world would send them.
struct IconReads : testing::Test {
    IconReads() { resources.OpenCache(folder.Path("orvak.rsc")); }

    static IconFileBytes Picture(std::string_view picture) {
        return writePixels(IconType::kPng, test::Draw(picture)).value();
    }
    uint32_t Store(ByteView bytes, RscType type) { return resources.MainCache().AddBytes(bytes, {}, type).value(); }
    /// Announces a file as message 14 would; it is in the cache only when `stored`.
    void Announce(uint32_t id, ByteView bytes, RscType type, bool stored) {
        // The CRC is worked out from the bytes alone and equals the one that Store will return
        // later, so a file announced but not stored is recognised when it arrives.
        const uint32_t crc = stored ? Store(bytes, type) : Crc32Update(kCrc32Start, bytes);
        ASSERT_NE(resources.Add(id, crc, type), nullptr);
    }
    /// The file arrives from the world.
    void Arrive(ByteView bytes, RscType type) { resources.FileReceived(Store(bytes, type), true); }

    test::TempFolder folder;
    IconFrontEnd front;
    // The two references are set from the members above them, so the order of declaration has to
    // stay: front, core, resources.
    ZalkClientCore& core = *front.Core();
    ResourceTable& resources = core.resources;
};

/// Draws the picture of resource 2 over that of resource 1.
IconFileBytes OverlayStream(uint32_t under = 1, uint32_t over = 2) {
    IconOpStream stream;
    // The order of the two decides which picture lies on top. The blend comes last because it
    // works on what was added before it.
    stream.AddRef(under, 1);
    stream.AddRef(over, 1);
    stream.AddBlend(IconBlendMode::kOverlay);
    return stream.Write();
}

TEST_F(IconReads, AStreamWaitsForWhatItNamesIsPlayedOnceAndIsReadAsItsIconTheNextTime) {
    const IconFileBytes stream = OverlayStream();
    const uint32_t streamCrc = Store(stream, RscType::kIconOperations);
    ASSERT_NE(resources.Add(0, streamCrc, RscType::kIconOperations), nullptr);
    Announce(1, Picture("RG/BW"), RscType::kPng, true);
    const IconFileBytes second = Picture(".K/..");
    Announce(2, second, RscType::kPng, false);

    // Picture 2 is not in the cache, so the stream cannot be played yet. It is marked as being
    // read, output waits for it, and picture 2 is marked as used as an icon so that it will be
    // read on arrival.
    resources.RegisterIcon(0);
    EXPECT_TRUE(resources.Get(0)->flags.Has(ResourceFlag::kIconReading));
    EXPECT_TRUE(core.dispatcher.OutputMustWait());
    EXPECT_TRUE(resources.Get(2)->flags.Has(ResourceFlag::kUsedAsIcon));
    EXPECT_TRUE(front.loaded.empty());

    Arrive(second, RscType::kPng);
    // The arriving picture is reported before the stream that waited for it. Picture 1 was in the
    // cache all along and is played without a report of its own.
    EXPECT_EQ(front.loaded, (std::vector<uint32_t>{2, 0}));
    EXPECT_FALSE(core.dispatcher.OutputMustWait());
    const ClientResource& record = *resources.Get(0);
    EXPECT_TRUE(record.flags.Has(ResourceFlag::kIconLoaded));
    EXPECT_FALSE(record.flags.Has(ResourceFlag::kIconReading));
    // A dot in the upper picture leaves the pixel below as it is, so ".K/.." over "RG/BW" changes
    // only the G to a K.
    EXPECT_EQ(test::Show(*front.icons[0]), "RK/BW");
    // The record now has the CRC of the icon that was played, while ConvertedCrc still leads there
    // from the stream's CRC.
    EXPECT_NE(record.crc, streamCrc);
    EXPECT_EQ(resources.ConvertedCrc(streamCrc), record.crc);
    EXPECT_EQ(PlainRscType(resources.MainCache().FindByCrc(record.crc)->type), RscType::kIcon);

    // The next session announces the stream again, and nothing that it names: its icon comes from the cache.
    resources.Clear();
    // Without the old objects, the picture shown below can only come from the new reading.
    front.icons.clear();
    // Resources 1 and 2 are not announced again, so playing the stream anew would lack both
    // pictures.
    ASSERT_NE(resources.Add(0, streamCrc, RscType::kIconOperations), nullptr);
    resources.RegisterIcon(0);
    EXPECT_FALSE(resources.Get(0)->flags.Has(ResourceFlag::kIconReading));
    EXPECT_TRUE(resources.Get(0)->flags.Has(ResourceFlag::kIconLoaded));
    EXPECT_EQ(test::Show(*front.icons[0]), "RK/BW");
}

TEST_F(IconReads, AStreamWhosePictureNeverArrivesIsPlayedWithoutItAndABadFileIsReported) {
    const IconFileBytes second = Picture(".K/..");
    Announce(0, OverlayStream(), RscType::kIconOperations, true);
    Announce(1, Picture("RG/BW"), RscType::kPng, true);
    Announce(2, second, RscType::kPng, false);
    resources.RegisterIcon(0);
    // The false reports that the file will not come. The stream stops waiting and is played with
    // what there is, so "RG/BW" stays uncovered.
    resources.FileReceived(Crc32Update(kCrc32Start, second), false);
    EXPECT_EQ(front.loaded, std::vector<uint32_t>{0});
    EXPECT_EQ(test::Show(*front.icons[0]), "RG/BW");
    EXPECT_FALSE(core.dispatcher.OutputMustWait());

    const std::string bad = "not a picture";
    ASSERT_TRUE(resources.MainCache().AddBytes(AsBytes(bad), "bad.png", RscType::kPng));
    ASSERT_NE(resources.Add(3, Crc32Update(kCrc32Start, bad), RscType::kPng), nullptr);
    front.debug.clear();
    resources.RegisterIcon(3);
    // Only the beginning is compared, because the message goes on with the time of writing. "not a
    // picture" has 13 bytes.
    EXPECT_THAT(front.debug,
                testing::StartsWith("Failed to read icon file 'bad.png' from cache (13 bytes written on "));
    // The false sets an icon that could not be read apart from one that was loaded and then
    // unloaded, which is released with true.
    EXPECT_THAT(front.released, testing::Contains(std::pair<uint32_t, bool>{3, false}));
    EXPECT_FALSE(resources.Get(3)->flags.Has(ResourceFlag::kIconLoaded));
}

TEST_F(IconReads, AnUnusedIconIsUnloadedUnlessSomethingStillHoldsItAndAllGoWithTheTable) {
    Announce(0, Picture("RG/BW"), RscType::kPng, true);
    Announce(1, Picture(".K/.."), RscType::kPng, true);
    resources.RegisterIcon(0);
    resources.RegisterIcon(1);
    // A second reference besides the one in the front end's map. An icon that the map alone holds
    // counts as unused, so 1 goes and 0 stays until this reference is dropped.
    RefPtr<QXIcon> shown = front.icons[0];
    resources.UnloadUnused(0, false);
    EXPECT_TRUE(resources.Get(0)->flags.Has(ResourceFlag::kIconLoaded));
    EXPECT_FALSE(resources.Get(1)->flags.Has(ResourceFlag::kIconLoaded));
    EXPECT_EQ(front.released, (std::vector<std::pair<uint32_t, bool>>{{1, true}}));
    shown = nullptr;
    resources.UnloadUnused(0, false);
    EXPECT_FALSE(resources.Get(0)->flags.Has(ResourceFlag::kIconLoaded));

    resources.RegisterIcon(1);
    front.released.clear();
    resources.Clear();
    // Icon 0 was unloaded before and is not released a second time.
    EXPECT_EQ(front.released, (std::vector<std::pair<uint32_t, bool>>{{1, true}}));
}

TEST_F(IconReads, AStreamIsHandedToTheFrontEndAsTheIconItPlays) {
    Announce(1, Picture("RG/BW"), RscType::kPng, true);
    Announce(2, Picture(".K/.."), RscType::kPng, true);
    // The stream is only in the cache and belongs to no resource; RunCacheFile finds it by its
    // CRC. Both pictures are there too, so it can be played at once.
    const uint32_t streamCrc = Store(OverlayStream(), RscType::kIconOperations);
    EXPECT_TRUE(RunCacheFile(core, streamCrc, FileMode::kBrowseResource, {}));
    const std::optional<uint32_t> converted = resources.ConvertedCrc(streamCrc);
    ASSERT_TRUE(converted);
    EXPECT_THAT(front.events, testing::Contains("browse resource " + std::to_string(*converted)));
    EXPECT_THAT(front.events, testing::Not(testing::Contains("browse resource " + std::to_string(streamCrc))));
    // Kept enciphered, it reads back as the icon that was played.
    IconFileBytes kept;
    const CacheEntry* entry = nullptr;
    // The entry is marked as enciphered, yet the bytes that come back can be read as an icon
    // directly: OpenEntry has deciphered them.
    ASSERT_TRUE(resources.OpenEntry(*converted, kept, &entry));
    EXPECT_EQ(entry->type, EncipheredRscType(RscType::kIcon));
    QXIcon icon;
    ASSERT_EQ(readIcon(IconSource(kept), icon), IconReadResult::kRead);
    EXPECT_EQ(test::Show(icon), "RK/BW");

    IconFileBytes cut = OverlayStream();
    // Without its last 3 bytes the stream cannot be played. It also has another CRC, so the icon
    // converted above is not found for it.
    cut.resize(cut.size() - 3);
    const uint32_t cutCrc = Store(cut, RscType::kIconOperations);
    front.debug.clear();
    EXPECT_FALSE(RunCacheFile(core, cutCrc, FileMode::kBrowseResource, {}));
    EXPECT_EQ(front.debug, StrFormat("Failed to read icon file with CRC %X from cache\n", cutCrc));
}

TEST_F(IconReads, AWorldThatNamesALocalFileToRunHasItRefusedAndTheFileIsNeitherReadNorWritten) {
    Announce(1, Picture("RG/BW"), RscType::kPng, true);
    Announce(2, Picture(".K/.."), RscType::kPng, true);
    const IconFileBytes stream = OverlayStream();
    const uint32_t streamCrc = Store(stream, RscType::kIconOperations);
    // Played once first, so that the client already knows an icon for this stream when the world
    // names the file.
    ASSERT_TRUE(RunCacheFile(core, streamCrc, FileMode::kBrowseResource, {}));
    ASSERT_TRUE(resources.ConvertedCrc(streamCrc));

    // A file of the player's that holds the same stream, which the client once replaced by the icon it plays.
    const std::string path = folder.Path("target.txt");
    {
        // The file is closed at the end of this block, so its bytes are on disk before the message
        // is dispatched. Binary mode keeps them unchanged.
        const UniqueFile target = OpenFile(path, "wb");
        ASSERT_TRUE(target);
        ASSERT_EQ(std::fwrite(stream.data(), 1, stream.size(), target.get()), stream.size());
    }
    front.debug.clear();
    // The CRC is that of the stream, and the text names the player's file, which has the very same
    // contents. Even this match must not make the client act on the file.
    const to_client::RunCachedFile named{.crc = streamCrc, .mode = ToUnderlying(FileMode::kSave), .text = path};
    core.dispatcher.Dispatch(NetMsg(EncodeMessage(named, {})));
    EXPECT_THAT(front.debug, testing::HasSubstr("Refused the world's request to act on the local file"));
    // Had the client put the converted icon in its place, the bytes would differ from those of the
    // stream.
    EXPECT_EQ(ReadWholeFile(path), std::string(stream.begin(), stream.end()));
}

}  // namespace
}  // namespace orvak::client
