#include <gmock/gmock.h>

#include <array>
#include <map>

#include "client/recording_client.h"
#include "client/resources/file_transfers.h"
#include "client/resources/uploads.h"
#include "client/zalk_client_core.h"
#include "icons/formats/icon_files.h"
#include "net/protocol/to_client.h"
#include "support/pictures.h"
#include "support/temp_folder.h"
#include "utils/bytes/checksums.h"

namespace orvak::client {
namespace {

TEST(FileTransfers, ClassifiesTheActionsOfOffers) {
    struct Case {
        std::string_view parameters;
        std::optional<FileMode> mode;
    };
    const Case cases[] = {
        {"", FileMode::kSavefile},
        {"##action=load_rsc", FileMode::kLoadResource},
        {"##action=browse_file;options=a", FileMode::kBrowseFile},
        {"action=browse", FileMode::kBrowseFile},
        {"##action=run", FileMode::kRun},
        {"##action=output_file;window=w", FileMode::kOutputFile},
        {"##action=hubfile", std::nullopt},
        {"##action=addkey", std::nullopt},
    };
    for (const Case& test : cases) {
        QueryParams parsed;
        EXPECT_EQ(ClassifyFileAction(test.parameters, parsed), test.mode) << test.parameters;
    }
    EXPECT_TRUE(IsRefusedDownloadName("setup.EXE"));
    EXPECT_TRUE(IsRefusedDownloadName("run.bat"));
    EXPECT_FALSE(IsRefusedDownloadName("notes.txt"));
}

struct Offers : testing::Test {
    Offers() { core().resources.OpenCache(folder.Path("orvak.rsc")); }
    ZalkClientCore& core() { return *front.Core(); }
    test::TempFolder folder;
    test::RecordingClient front;
};

TEST_F(Offers, AResourceFileGoesIntoTheCacheAndSettlesItsRecord) {
    const std::string data = "pixels";
    const uint32_t crc = Crc32Update(kCrc32Start, data);
    ClientResource* record = core().resources.Add(0, crc, RscType::kPng);
    ASSERT_TRUE(record->flags.Has(ResourceFlag::kRequested));
    NetFile file(MessageType::kOfferedFile, crc, 1);
    file.secondName = "##action=load_rsc";
    file.SetPath("a.png");
    EXPECT_EQ(ChooseOfferedFile(core(), file), DownloadChoice::kAccept);
    EXPECT_EQ(file.cache, &core().resources.MainCache());

    // The link writes the data into the cache under the announced CRC.
    Cache& cache = core().resources.MainCache();
    CacheEntry* entry = cache.AddEntry("a.png", RscType::kPng, static_cast<uint32_t>(data.size()), crc);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(cache.WriteEntryData(*entry, {reinterpret_cast<const uint8_t*>(data.data()), data.size()}, 0));
    EXPECT_TRUE(FinishIncomingFile(core(), file, true));
    EXPECT_FALSE(record->flags.Has(ResourceFlag::kMissing));
    EXPECT_TRUE(core().resources.Wanted().empty());
}

TEST_F(Offers, ProgramsAndUnknownActionsAreRefused) {
    NetFile program(MessageType::kOfferedFile, 1, 1);
    program.secondName = "##action=ftp";
    program.SetPath("setup.exe");
    EXPECT_EQ(ChooseOfferedFile(core(), program), DownloadChoice::kRefuse);
    EXPECT_NE(front.debug.find("Download not accepted: setup.exe\n"), std::string::npos);

    NetFile hub(MessageType::kOfferedFile, 2, 2);
    hub.secondName = "##action=hubfile";
    EXPECT_EQ(ChooseOfferedFile(core(), hub), DownloadChoice::kRefuse);
    EXPECT_NE(front.debug.find("Unexpected export parameters: ##action=hubfile\n"), std::string::npos);
}

TEST_F(Offers, AFileArgumentIsTheWorldsOwnResourceOrWaitsForItsUploadOrFails) {
    const std::string path = folder.Write("notes.txt", "a note");
    const std::optional<Cid> fresh = UploadFileArgument(core(), path);
    EXPECT_EQ(fresh, std::nullopt);  // There is no game link to send it over.
    const uint32_t crc = Crc32Update(kCrc32Start, std::string_view("a note"));
    EXPECT_NE(core().resources.MainCache().FindByCrc(crc), nullptr);

    core().resources.Add(4, crc, RscType::kOther);
    EXPECT_EQ(UploadFileArgument(core(), path), (Cid{CidKind::kResource, 4}));
    EXPECT_EQ(ResolveCachedFileArgument(core(), crc), (Cid{CidKind::kResource, 4}));

    front.debug.clear();
    EXPECT_EQ(ResolveCachedFileArgument(core(), 12345), std::nullopt);
    EXPECT_EQ(front.debug, "BUG: Lost crc\n");
    EXPECT_EQ(UploadFileArgument(core(), folder.Path("missing.txt")), std::nullopt);
}

}  // namespace
}  // namespace orvak::client

namespace orvak::client {
namespace {

TEST_F(Offers, AWorldsActionOnAResourceRunsItsCachedFileAsAnOfferWould) {
    const std::string data = "<p>hi</p>";
    const uint32_t crc = Crc32Update(kCrc32Start, data);
    const std::optional<uint32_t> added = core().resources.MainCache().AddBytes(
        {reinterpret_cast<const uint8_t*>(data.data()), data.size()}, "page.html", RscType::kOther);
    ASSERT_EQ(added, crc);
    ASSERT_NE(core().resources.Add(0, crc, RscType::kOther), nullptr);
    front.debug.clear();

    to_client::ResourceNames actions;
    actions.items = {{"browse_rsc", 0}, {"hubfile", 0}, {"run", 9}};
    core().dispatcher.Dispatch(NetMsg(EncodeMessage(std::move(actions), {})));
    EXPECT_THAT(front.events, testing::Contains("browse resource " + std::to_string(crc)));
    EXPECT_THAT(front.debug, testing::HasSubstr("Action \"hubfile\" on resource 0 is not carried out"));
    EXPECT_THAT(front.debug, testing::HasSubstr("Action \"run\" names no resource (9)"));
}

}  // namespace
}  // namespace orvak::client
