#include <gmock/gmock.h>

#include <map>
#include <string>

#include "net/http/http_server.h"
#include "net/http/http_server_request.h"
#include "net/install/hub_installer.h"
#include "pager/recording_pager.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/zip_archives.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using Files = std::map<std::string, std::string>;

/// The hub's side of one package: its information record, and the archive that it serves.
struct Package {
    std::string hubPath;
    uint32_t id;
    std::string type;
    int version;
    Files files;
    std::string infoHubPath;  ///< What the archive's own information names; the hub path unless a test says else.
    std::string infoVersion;  ///< The version text of that information, encoded; the version unless a test says else.
};

// The empty file name leaves just the folder, ending in a slash, so the tests append file names to
// it directly.
std::string PackageFolder(std::string_view type, std::string_view hubPath) {
    std::string folder;
    BuildHubFilePath(type, hubPath, "", folder);
    return folder;
}

class InstallTest : public testing::Test {
protected:
    void SetUp() override { hub.PointSettingsHere(); }

    /// A real zip archive of the files, built in the test's folder.
    std::string Archive(const Files& files) { return test::MakeZipArchive(user.Path("archives"), files); }

    /// Publishes the package at the hub, its record checked with `crc` unless that is none.
    void Publish(const Package& package, std::optional<uint32_t> givenCrc = {}) {
        const std::string bytes = Archive(package.files);
        // The checksum is that of the real archive bytes unless a test passes another one to force
        // a mismatch.
        const uint32_t crc = givenCrc.value_or(Crc32Update(0, bytes));
        const std::string infoPath = package.infoHubPath.empty() ? package.hubPath : package.infoHubPath;
        const std::string version = std::to_string(package.version);
        // The plus sign in the title decodes to a space, so prompts and log lines show "Ada.Game
        // title".
        SetUserConfig(package.hubPath,
                      "hubpath=" + package.hubPath + ";id=" + std::to_string(package.id) +
                          ";zipcrc=" + std::to_string(crc) + ";ziplen=" + std::to_string(bytes.size()) +
                          ";title=" + package.hubPath + "+title;type=" + package.type + ";version=" + version,
                      ConfigSetEnum::kHub);
        WriteConfig();
        // The archive is filed under the same checksum that the record names, even a wrong one.
        // The download thus succeeds and the mismatch only shows when the bytes are checked.
        hub.AddArchive(crc, {"",
                             "id=" + std::to_string(package.id) + ";hubpath=" + infoPath + ";type=" + package.type +
                                 ";version=" + (package.infoVersion.empty() ? version : package.infoVersion) +
                                 ";rtime=100;mtime=200",
                             bytes});
    }

    /// Installs and waits for the end, answering each question with `answer`.
    void Install(std::string_view hubPath, std::string_view answer = "Yes") {
        // Only log lines from here on count, or a second install of the same package would end at
        // once on the line of the first.
        const size_t before = pager.log.size();
        pager.Install(hubPath);
        // The closing space ends the path, so a longer path with the same beginning does not
        // match. The result after it is left open: 1 and 0 both end the wait.
        const std::string done = "install " + std::string(hubPath) + " ";
        // Questions are answered inside the wait, because an install that asks something cannot
        // finish before it has its answer.
        ASSERT_TRUE(test::PumpUntil([&] {
            while (!pager.prompts.empty()) pager.Answer(pager.prompts, answer);
            for (size_t at = before; at < pager.log.size(); ++at) {
                if (pager.log[at].starts_with(done)) return true;
            }
            return false;
        }));
    }

    // A path that is not installed reads as an empty text and gives a record without fields.
    QueryParams MyHub(std::string_view hubPath) {
        QueryParams record;
        record.ParseParamStr(GetConfig(hubPath, "", ConfigSetEnum::kMyHub));
        return record;
    }

    test::FreshUser user;
    test::StandInHub hub;
    test::RecordingPager pager;
};

TEST_F(InstallTest, AGameWithALibraryInstallsUpgradesAndUninstalls) {
    Publish({"Ada.Lib", 8, "lib", 2, {{"lib.qxe", "library two"}}});
    Install("Ada.Lib");
    EXPECT_EQ(MyHub("Ada.Lib").GetParam("version"), "2");
    const std::string library = PackageFolder("lib", "Ada.Lib");
    EXPECT_EQ(ReadWholeFile(library + "lib.qxe"), "library two");

    // The game needs a newer library, which comes with it; the game's files sit in a folder named like it.
    Publish({"Ada.Lib", 8, "lib", 3, {{"lib.qxe", "library three"}}});
    // Version 2 of the library is installed and include.txt asks for 3, so the library has to be
    // fetched again. The blank line at the end of include.txt names no further package.
    Publish({"Ada.Game",
             7,
             "game",
             1,
             {{"game/game.qxb", "world one"},
              {"game/include.txt", "Ada.Lib version=3\n\n"},
              {"game/readme.txt", "read me"}}});
    Install("Ada.Game");
    const std::string game = PackageFolder("game", "Ada.Game");
    EXPECT_THAT(pager.log, Contains("install Ada.Game 1"));
    // The leading "game/" of the archive's names is dropped, so the file sits directly in the
    // package's folder.
    EXPECT_EQ(ReadWholeFile(game + "game.qxb"), "world one");
    EXPECT_EQ(ReadWholeFile(library + "lib.qxe"), "library three") << "the outdated library was installed";
    EXPECT_EQ(MyHub("Ada.Lib").GetParam("version"), "3");
    const QueryParams record = MyHub("Ada.Game");
    EXPECT_EQ(record.GetParam("file"), "game.qxb");
    // The finished record no longer carries the field that marks an install under way.
    EXPECT_FALSE(record.FindParam("installing"));
    EXPECT_THAT(pager.puts, Contains("Ada.Game: <a href='file://" + game + "readme.txt'>read me</a>!\n"));

    // An upgrade asks once before it replaces the files, when told to replace them all.
    Publish({"Ada.Game",
             7,
             "game",
             2,
             {{"game/game.qxb", "world two"},
              {"game/include.txt", "Ada.Lib version=3\n"},
              {"game/readme.txt", "read me"}}});
    const auto libraryStarts = [&] { return std::ranges::count(pager.log, "install started 8 Ada.Lib title"); };
    const auto startsBefore = libraryStarts();
    // One start comes from installing the library by itself, the other from the game that needed
    // version 3.
    EXPECT_EQ(startsBefore, 2);
    Install("Ada.Game", "Yes to All");
    EXPECT_EQ(libraryStarts(), startsBefore) << "the library is new enough";
    EXPECT_EQ(ReadWholeFile(game + "game.qxb"), "world two");
    EXPECT_EQ(MyHub("Ada.Game").GetParam("version"), "2");

    HubInstallationContents contents;
    pager.GetInstallationContents(contents);
    // The system itself is an item too, so with the library and the game there are three.
    ASSERT_EQ(contents.items.size(), 3u);
    EXPECT_EQ(contents.items[0].hubPath, "Wendax.ORVAK");
    EXPECT_EQ(contents.items[0].version, 515);

    pager.Uninstall("Ada.Game");
    // Uninstall only asks. The folder and the record go after the answer, and the size is asserted
    // first because the next line reads element 0.
    ASSERT_EQ(pager.prompts.size(), 1u);
    EXPECT_EQ(pager.prompts[0].text, "Are you sure you want to remove Ada.Game title from your computer?");
    pager.Answer(pager.prompts, "Yes");
    EXPECT_FALSE(IsFolder(game));
    EXPECT_EQ(GetConfig("Ada.Game", "", ConfigSetEnum::kMyHub), "");
    pager.Uninstall("Ada.Game");
    ASSERT_EQ(pager.prompts.size(), 1u);
    EXPECT_EQ(pager.prompts[0].text, "Ada.Game is not installed.");
    // A prompt without a callback only informs; no answer to it leads anywhere.
    EXPECT_EQ(pager.prompts[0].callback, nullptr);
}

TEST_F(InstallTest, APackageWithoutAStartFileInstallsAndOnlyALibrarySaysSo) {
    const std::string kNoStart = "No start file found.\n";
    Publish({"Ada.Tools", 9, "lib", 1, {{"tools.qx", "proc"}}});
    Install("Ada.Tools");
    EXPECT_EQ(MyHub("Ada.Tools").GetParam("version"), "1");
    // The install succeeds without a start file, and the record then has no file field at all.
    EXPECT_FALSE(MyHub("Ada.Tools").FindParam("file"));
    EXPECT_THAT(pager.log, Contains("install Ada.Tools 1"));
    EXPECT_EQ(std::ranges::count(pager.puts, kNoStart), 1);

    Publish({"Ada.Notes", 10, "game", 1, {{"notes.txt", "notes"}}});
    Install("Ada.Notes");
    EXPECT_THAT(pager.log, Contains("install Ada.Notes 1"));
    // The count is still the 1 from the library, so the game added no such message.
    EXPECT_EQ(std::ranges::count(pager.puts, kNoStart), 1);
}

TEST_F(InstallTest, AWrongChecksumOrAHostileHubPathWritesAndDeletesNothing) {
    const std::string myHub = GetMyHubPath() + "/";
    // This file lies directly in MyHub, beside the package folders, and would vanish if a path
    // resolved to MyHub itself or above it.
    ASSERT_TRUE(CreatePathTo(myHub + "keep.txt") && WriteWholeFile(myHub + "keep.txt", "kept"));
    const Files files = {{"game.qxb", "world"}};

    // 12345 stands in the hub's record in place of the archive's real checksum, so the check of
    // the bytes fails.
    Publish({"Ada.Game", 7, "game", 1, files}, 12345);
    Install("Ada.Game");
    EXPECT_THAT(pager.puts, Contains(HasSubstr("does not match the hub's checksum")));

    // The hub's record keeps the plain path and only the archive's own information names these.
    // The last two decode to a space and to "..", so the check has to look at the decoded value.
    for (const std::string hostile : {"..", "Ada..Game", "Ada/../..", "Ada.Game/..", "%20", "%2e%2e"}) {
        Publish({"Ada.Game", 7, "game", 1, files, hostile});
        Install("Ada.Game");
        EXPECT_THAT(pager.puts.back(), HasSubstr("must be plain words joined by dots")) << hostile;
    }
    // Both kinds of refusal come before anything is written, so neither a folder nor a record is
    // left.
    EXPECT_FALSE(IsFolder(PackageFolder("game", "Ada.Game")));
    EXPECT_EQ(GetConfig("Ada.Game", "", ConfigSetEnum::kMyHub), "");

    // A record whose key climbs out of MyHub deletes nothing when it is removed.
    SetUserConfig("..", "type=game", ConfigSetEnum::kMyHub);
    WriteConfig();
    pager.Uninstall("..");
    pager.Answer(pager.prompts, "Yes");
    // The question was answered with Yes, yet the folder that ".." would lead to was not emptied.
    EXPECT_EQ(ReadWholeFile(myHub + "keep.txt"), "kept");
    EXPECT_TRUE(IsFolder(myHub));
}

TEST_F(InstallTest, TheHubsTextsStayValuesOfTheInstalledRecord) {
    // Decoded, the version holds a separator and a field that would name another start file.
    Publish({"Ada.Game", 7, "game", 1, {{"game.qxb", "world"}}, "", "1%3bfile%3devil.qxb"});
    Install("Ada.Game");
    const QueryParams record = MyHub("Ada.Game");
    // The value has to be encoded again when it is stored. Written raw, the record would split
    // into version=1 and file=evil.qxb, and the second field would compete with the real start
    // file.
    EXPECT_EQ(record.GetParam("version"), "1;file=evil.qxb");
    EXPECT_EQ(record.GetParam("file"), "game.qxb");
}

TEST_F(InstallTest, AnAddressFromTheHostsListEndsTheInstallWithAReport) {
    SetUserConfig("Ada.World", "orvak://127.0.0.1:5000", ConfigSetEnum::kHosts);
    WriteConfig();
    Install("Ada.World");
    // The 0 marks a failed install. The line is still logged, which is what ends the wait in
    // Install.
    EXPECT_THAT(pager.log, Contains("install Ada.World 0"));
    EXPECT_EQ(GetConfig("Ada.World", "", ConfigSetEnum::kMyHub), "");
}

TEST_F(InstallTest, WithoutTheHubsChecksumAFirstInstallGoesOnAndAnUpgradeIsRefused) {
    // The hub asks for the archive by its checksum; one that has none goes by the number that stands for none.
    const auto publishWithoutChecksum = [&](int version, std::string_view world) {
        const std::string bytes = Archive({{"game.qxb", std::string(world)}});
        // The record has neither zipcrc nor ziplen, unlike one written by Publish.
        SetUserConfig("Ada.Game", "hubpath=Ada.Game;id=7;type=game;version=" + std::to_string(version),
                      ConfigSetEnum::kHub);
        WriteConfig();
        hub.AddArchive(kNoFileId, {"", "id=7;hubpath=Ada.Game;type=game;version=" + std::to_string(version), bytes});
    };
    publishWithoutChecksum(1, "world one");
    Install("Ada.Game");
    const std::string game = PackageFolder("game", "Ada.Game");
    // With nothing installed yet, the missing checksum does not stop the install.
    EXPECT_EQ(ReadWholeFile(game + "game.qxb"), "world one");
    EXPECT_EQ(MyHub("Ada.Game").GetParam("version"), "1");

    publishWithoutChecksum(2, "world two");
    Install("Ada.Game");
    EXPECT_THAT(pager.puts, Contains(HasSubstr("gives no checksum")));
    // The refusal comes before the old files are touched, so version 1 stays complete along with
    // its record.
    EXPECT_EQ(ReadWholeFile(game + "game.qxb"), "world one");
    EXPECT_EQ(MyHub("Ada.Game").GetParam("version"), "1");
}

/// A web site with one archive on it.
struct ArchiveSite : OrvakHttpServer {
    // Port 0 lets the system pick a free port, so Url is only meaningful once this has run.
    ArchiveSite() { EXPECT_NE(Open(0, kLocalHostAddress), 0); }

    // Every request gets the archive, whatever path it names.
    void HandleRequest(OrvakHttpRequest& request) override {
        OrvakHttpRequest reply;
        reply.BuildFile("orvak.zip", AsBytes(archive));
        request.Reply(HttpStatus::kOk, &reply);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/orvak.zip"; }

    // Filled by the test after construction and before the first request, since the reply reads it
    // at that moment.
    std::string archive;
};

TEST_F(InstallTest, TheSystemUpgradeComesFromTheWebOnlyWithTheHubsChecksum) {
    ArchiveSite site;
    site.archive = Archive({{"setup.txt", "new system"}});
    const std::string folder = PackageFolder("", "Wendax.ORVAK");
    // The old file shows whether the folder was touched: it must survive the refused upgrade and
    // be gone after the accepted one.
    ASSERT_TRUE(CreatePathTo(folder + "old.txt") && WriteWholeFile(folder + "old.txt", "old system"));

    // Without zipcrc there is nothing to compare the web's bytes with, so the upgrade ends before
    // the folder is emptied.
    SetUserConfig("Wendax.ORVAK", "hubpath=Wendax.ORVAK;id=1", ConfigSetEnum::kHub);
    pager.UpgradeORVAKFromURL(site.Url(), "516");
    ASSERT_TRUE(test::PumpUntil([&] { return !pager.puts.empty(); }));
    EXPECT_THAT(pager.puts.back(), HasSubstr("gives no checksum"));
    EXPECT_EQ(ReadWholeFile(folder + "old.txt"), "old system");

    // The same address is accepted now, because the checksum comes from the hub's record and not
    // from the site that serves the bytes.
    SetUserConfig("Wendax.ORVAK", "hubpath=Wendax.ORVAK;id=1;zipcrc=" + std::to_string(Crc32Update(0, site.archive)),
                  ConfigSetEnum::kHub);
    pager.UpgradeORVAKFromURL(site.Url(), "516");
    ASSERT_TRUE(test::PumpUntil([&] { return std::ranges::count(pager.log, "install Wendax.ORVAK 1") == 1; }));
    EXPECT_THAT(pager.log, Contains("system upgrade " + folder));
    EXPECT_EQ(ReadWholeFile(folder + "setup.txt"), "new system");
    EXPECT_FALSE(IsFile(folder + "old.txt")) << "the old system's folder is emptied first";
    // The system gets no installed record of its own, unlike a package.
    EXPECT_EQ(GetConfig("Wendax.ORVAK", "", ConfigSetEnum::kMyHub), "");
}

TEST_F(InstallTest, AnArchiveThatTheHubSendsToTheWebEndsItsDownloadOnce) {
    ArchiveSite site;
    site.archive = Archive({{"game.qxb", "world"}});
    const uint32_t crc = Crc32Update(0, site.archive);
    SetUserConfig("Ada.Game", "hubpath=Ada.Game;id=7;type=game;zipcrc=" + std::to_string(crc), ConfigSetEnum::kHub);
    WriteConfig();
    // The url field with no bytes makes the hub answer with a redirect. The information still
    // comes from the hub, and the bytes from the site have to match the checksum in the hub's
    // record.
    hub.AddArchive(crc, {"url=" + site.Url(), "id=7;hubpath=Ada.Game;type=game;version=1", std::nullopt});
    Install("Ada.Game");
    EXPECT_THAT(pager.log, Contains("install Ada.Game 1"));
    // The list has exactly one entry, so the change of source neither reports a failure nor ends
    // the download twice.
    EXPECT_THAT(pager.downloads, ElementsAre("7 done")) << "the hub's part ended in a redirect, not a failure";
    EXPECT_EQ(ReadWholeFile(PackageFolder("game", "Ada.Game") + "game.qxb"), "world");
}

TEST(HubPaths, ArePlainWordsJoinedBySingleDots) {
    for (const char* good : {"Ada.Game", "ada", "Ada_1.My-Game.v2"}) EXPECT_TRUE(IsPlainHubPath(good)) << good;
    // A dot may not lead, trail or stand next to another, which rules out "." and ".." without a
    // special case. Both slashes, spaces, the tilde and the empty text are refused as well.
    for (const char* bad : {"", ".", "..", ".Ada", "Ada.", "Ada..Game", "Ada/Game", "Ada\\Game", "Ada Game", "~"}) {
        EXPECT_FALSE(IsPlainHubPath(bad)) << bad;
    }
}

}  // namespace
}  // namespace orvak
