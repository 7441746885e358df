/*
 * Fetches files over HTTP from a local Python server, to check the client's web cache and the
 * archives that a world has preloaded. WebSite sets up the folder, the server and the client. Web
 * requests are answered through callbacks, in later turns of the loop unless the file is cached,
 * so the tests pump until the expected number of answers is there. WebFrontEnd records each
 * finished download, which shows whether a request went to the server or was met from the cache.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "client/recording_client.h"
#include "client/resources/web_resources.h"
#include "client/zalk_client_core.h"
#include "platform/processes/child_process.h"
#include "support/debug_recorder.h"
#include "support/fresh_user.h"
#include "support/shell.h"
#include "support/sockets.h"
#include "utils/bytes/checksums.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

/// A front end that counts the downloads that end.
class WebFrontEnd : public test::RecordingClient {
public:
    void DownloadDone_CIO(uint32_t, bool success) override { downloads.push_back(success); }
    void PreloadedRsc_CIO(std::string_view address, const UrlResourceInfo* archive) override {
        // Whether an archive was handed over is kept as a suffix, so one string comparison checks
        // both the address and the outcome.
        preloaded.push_back(std::string(address) + (archive ? " open" : " none"));
    }
    std::vector<bool> downloads;
    std::vector<std::string> preloaded;
};

/// What a callback was handed: the file's bytes read at its offset, or "none".
struct Answer {
    std::string text;
    UrlResourceInfo info;
};

// The callback holds a reference to answers, so the vector has to live until every request made
// with it is answered.
ClassyCallback* Collect(std::vector<Answer>& answers) {
    return new ClassyCallback([&answers](ClassyCallback& callback) {
        const auto* info = static_cast<const UrlResourceInfo*>(callback.GetVoidCallbackData());
        if (!info) return answers.push_back({"none", {}});
        std::string bytes(info->size, '\0');
        std::fseek(info->file, info->dataOffset, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), info->file));
        answers.push_back({bytes, *info});
    });
}

/// Python's web server on a folder of the user's, on loopback.
struct WebSite : testing::Test {
    WebSite() {
        user.Write("site/a.png", "a picture");
        user.Write("pack/notes.txt", "some notes");
        // The zip is made from inside the pack folder, so its entry is called notes.txt with no
        // folder before it.
        EXPECT_EQ(test::RunShell(StrCat("cd '", user.Path(),
                                        "/pack' && python3 -c \"import zipfile; "
                                        "zipfile.ZipFile('../site/pack.zip', 'w').write('notes.txt')\""))
                      .exitCode,
                  0);
        // Port 0 lets the system choose a free one, and -u writes the log at once, which the wait
        // below needs. With exec the server takes the shell's place, so StopChild ends the server
        // itself. The paths are relative to the user's folder.
        const std::string command[] = {"/bin/sh", "-c",
                                       "exec python3 -u -m http.server 0 -b 127.0.0.1 -d site >log 2>&1"};
        python = platform::StartChild(command).value();
        EXPECT_TRUE(test::PumpUntil([&] { return user.Read("log").find("/)") != std::string::npos; }));
        const std::string log = user.Read("log");
        // Cuts the address out of the server's first log line, up to but without the closing "/)".
        // A line that ends in ":40000/)" gives a site that ends in ":40000", so the tests add
        // paths with their own slash.
        site = log.substr(log.find("http://"), log.find("/)") - log.find("http://"));
    }
    // The destructor's body runs before the members go, so the server has stopped before its
    // folder is taken away.
    ~WebSite() override { platform::StopChild(python); }

    // Declared before front, so that the client is made with this user's folders in place.
    test::FreshUser user;
    uint32_t python = 0;
    std::string site;
    WebFrontEnd front;
    ZalkClientCore& core = *front.Core();
    WebResources& web = core.web;
};

TEST_F(WebSite, AFileIsFetchedOnceForAllWhoAskAndKeptInTheWebCache) {
    std::vector<Answer> answers;
    web.Request(site + "/a.png", Collect(answers), false);
    // Asked before the first download could end, so this request joins it: two answers, one
    // download.
    web.Request(site + "/a.png", Collect(answers), false);
    ASSERT_TRUE(test::PumpUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(front.downloads, std::vector<bool>{true});
    for (const Answer& answer : answers) {
        EXPECT_EQ(answer.text, "a picture");
        EXPECT_EQ(answer.info.name, site + "/a.png");
        EXPECT_EQ(answer.info.crc, Crc32Update(kCrc32Start, std::string_view("a picture")));
        // The file came from the web and belongs to no record of the world.
        EXPECT_EQ(answer.info.resourceId, UrlResourceInfo::kNoResource);
    }
    EXPECT_TRUE(IsFile(GetRscFile(WebResources::kCacheName)));
    EXPECT_EQ(web.WebCache()->GetEntryCount(), 1u);

    // Asked again, it is there at once; with a reload it is fetched anew, and still kept once.
    web.Request(site + "/a.png", Collect(answers), false);
    // Checked without pumping: a cached file is answered within the call.
    EXPECT_EQ(answers.size(), 3u);
    web.Request(site + "/a.png", Collect(answers), true);
    ASSERT_TRUE(test::PumpUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers.back().text, "a picture");
    // The first fetch and the reload; the third request added no download.
    EXPECT_EQ(front.downloads.size(), 2u);
    EXPECT_EQ(web.WebCache()->GetEntryCount(), 1u);
}

TEST_F(WebSite, TheWebCacheKeepsWithinItsBoundAndTheNewestFileStays) {
    constexpr int kFiles = 4;
    // Four files of 40 MiB make 160 MiB, and the check at the end expects that not all of them
    // fit.
    constexpr uint64_t kFileSize = 40 << 20;
    for (int i = 0; i < kFiles; ++i) {
        // Random bytes make each file different, so each has a CRC and an entry of its own.
        const std::string make = StrCat("head -c ", std::to_string(kFileSize), " /dev/urandom >'", user.Path(),
                                        "/site/big", std::to_string(i), ".bin'");
        ASSERT_EQ(test::RunShell(make).exitCode, 0);
    }
    std::vector<UrlResourceInfo> answers;
    for (int i = 0; i < kFiles; ++i) {
        web.Request(StrCat(site, "/big", std::to_string(i), ".bin"),
                    new ClassyCallback([&answers](ClassyCallback& callback) {
                        const auto* info = static_cast<const UrlResourceInfo*>(callback.GetVoidCallbackData());
                        // A failed download still adds a record, so the wait ends and the checks
                        // after it report the failure.
                        answers.push_back(info ? *info : UrlResourceInfo{});
                    }),
                    false);
        ASSERT_TRUE(test::PumpUntil([&] { return answers.size() == static_cast<size_t>(i + 1); })) << i;
        EXPECT_EQ(answers.back().size, kFileSize) << i;
        // Checked after each file, so the cache may not grow past its bound even between two
        // requests.
        EXPECT_LE(FileSize(GetRscFile(WebResources::kCacheName)), ResourceTable::kCacheFileBound) << i;
    }
    const std::string last = StrCat("/big", std::to_string(kFiles - 1), ".bin");
    const std::optional<std::string> newest = ReadWholeFile(StrCat(user.Path(), "/site", last));
    ASSERT_TRUE(newest);
    // Making room must not harm the file just fetched, so its CRC is compared with the one on the
    // server's disk.
    EXPECT_EQ(answers.back().crc, Crc32Update(kCrc32Start, *newest));
    const Cache& cache = *web.WebCache();
    EXPECT_NE(cache.FindByName(StrCat(site, last)), nullptr);
    EXPECT_LT(cache.GetEntryCount(), static_cast<uint32_t>(kFiles));
}

TEST_F(WebSite, AMissingFileIsReportedAndAnsweredWithNothing) {
    test::DebugRecorder bugs;
    std::vector<Answer> answers;
    web.Request(site + "/gone.png", Collect(answers), false);
    ASSERT_TRUE(test::PumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].text, "none");
    EXPECT_THAT(bugs.Take(), testing::StartsWith("BUG: Unexpected http status 404 ("));
    // The server's error page has a body too, and it must not be kept as if it were the file.
    EXPECT_EQ(web.WebCache()->GetEntryCount(), 0u);
}

TEST_F(WebSite, AZipThatComesForAnArchiveIsKeptAsOneAndItsFilesAreFoundByTheWorldsResources) {
    core.resources.OpenCache(GetRscFile(ResourceTable::kCacheName));
    const uint32_t notes = Crc32Update(kCrc32Start, std::string_view("some notes"));
    // The record knows the file by CRC and type only; the archive's entry has to be matched by its
    // contents, not by the name notes.txt.
    ASSERT_NE(core.resources.Add(0, notes, RscType::kOther), nullptr);
    ASSERT_TRUE(core.resources.Get(0)->flags.Has(ResourceFlag::kMissing));

    const std::string archive = site + "/pack.zip";
    core.worldSession.preloadAddress = archive;  // The login waits for it.
    web.Preload(archive);
    web.Preload(archive);  // Asked for already: not fetched twice.
    ASSERT_TRUE(test::PumpUntil([&] { return web.IsPreloaded(archive); }));
    EXPECT_EQ(front.downloads, std::vector<bool>{true});
    // The zip is turned into a cache file when it is stored, so its files can be looked up like
    // those of any other cache.
    EXPECT_EQ(web.WebCache()->FindByName(archive)->type, RscType::kCache);
    // The address is cleared once the archive is in, which ends the login's wait.
    EXPECT_EQ(core.worldSession.preloadAddress, "");
    EXPECT_FALSE(core.resources.Get(0)->flags.Has(ResourceFlag::kMissing));
    std::vector<uint8_t> contents;
    EXPECT_TRUE(core.resources.OpenEntry(notes, contents, nullptr));
    EXPECT_EQ(std::string(contents.begin(), contents.end()), "some notes");
    // The front end may be told later than IsPreloaded turns true, so this has a wait of its own.
    // One element also shows that the second Preload brought no second notice.
    ASSERT_TRUE(test::PumpUntil([&] { return !front.preloaded.empty(); }));
    EXPECT_EQ(front.preloaded, std::vector<std::string>{archive + " open"});

    // Open already: nothing more is fetched.
    web.Preload(archive);
    EXPECT_EQ(front.downloads.size(), 1u);
}

}  // namespace
}  // namespace orvak::client
