/*
 * Checks how the library sorts and parses addresses, unpacks zip files, and starts and stops. The
 * address tests call static functions whose answers can depend on files and hub records, so those
 * are put in place under a FreshUser before anything is asked. The last test drives a library
 * object through Init and Shutdown and watches the effect on process-wide state: the crash trace
 * file and the user settings.
 */
#include "api/orvak_lib.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fresh_user.h"
#include "support/shell.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

std::string Classify(const char* url) {
    const std::pair<const char*, bool> answers[] = {
        {"remote ", OrvakLib::IsRemoteUrl(url)},          {"web ", OrvakLib::IsWebRedirectUrl(url)},
        {"login ", OrvakLib::NeedsLoginUrl(url)},         {"lookup ", OrvakLib::NeedsLookup(url)},
        {"installed ", OrvakLib::IsInstalledHubUrl(url)}, {"server ", OrvakLib::UrlIsServer(url)}};
    std::string words;
    for (const auto& [word, holds] : answers) words += holds ? word : "";
    return words;
}

TEST(OrvakLib, ClassifiesAddresses) {
    const test::FreshUser user;
    user.Write("game.qxb", "");
    // Present on disk, so the empty answer expected for x.rsc does not come from a missing file.
    user.Write("x.rsc", "");
    const std::string installed = GetMyHubFile("main.qxb", "game", "Me.Here");
    ASSERT_TRUE(CreatePathTo(installed) && WriteWholeFile(installed, ""));
    const std::string record = "type=game&hubpath=Me.Here&file=main.qxb";
    // Stored in lower case but asked for as Me.Here, so the lookup has to ignore case. The Me.Soon
    // record names the same file, yet its installing=1 makes the address need a lookup instead of
    // counting as installed.
    SetUserConfig("me.here", record, ConfigSetEnum::kMyHub);
    SetUserConfig("Me.Soon", record + "&installing=1", ConfigSetEnum::kMyHub);

    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"orvak://example:5000", "remote login "},
        {"orvak://orvak.WORLD.123##info", "remote web login server "},
        {"orvak://Author.Game", "login server "},
        {"orvak://Author.Game##HUB", "web server "},
        {"orvak://Author.Game##live", "web lookup server "},
        {"orvak://Me.Here##play", "login lookup server "},
        {"orvak://Me.Here##local", "login installed server "},
        {"orvak://Me.Soon##local_update", "login lookup server "},
        {"http://x", "web server "},
        {"telnet://h:23", "remote "},
        {"game.qxb", "login installed server "},
        {"file://notes.txt", "installed "},
        {"x.rsc", ""},
    };
    for (const auto& [url, words] : cases) EXPECT_EQ(Classify(url), words) << url;

    std::string path;
    EXPECT_TRUE(OrvakLib::IsInstalledHubUrl("orvak://Me.Here", &path));
    EXPECT_EQ(path, installed);
}

TEST(OrvakLib, TakesAnAddressApart) {
    // The fragment starts out filled so that the test sees ParseUrl empty a part the address
    // lacks; the expected text therefore ends in a space.
    QXString scheme, host, port, path, query, fragment = "stale";
    ASSERT_TRUE(OrvakLib::ParseUrl("http://h:8/p?q", &scheme, &host, &port, &path, &query, &fragment));
    EXPECT_EQ(scheme + " " + host + " " + port + " " + path + " " + query + " " + fragment, "http h 8 p q ");
}

TEST(OrvakLib, UnzipsOverExistingFiles) {
    const test::FreshUser user;
    user.Write("a.txt", "new");
    user.Write("out/a.txt", "old");
    ASSERT_EQ(test::RunShell("zip -q a.zip a.txt").exitCode, 0);
    int32_t result = -1;
    // Both calls get this one callback, so a refused file must leave it usable for the second
    // call.
    auto* callback = new ClassyCallback([&](ClassyCallback& done) { result = done.Result(); });
    EXPECT_FALSE(OrvakLib::UnzipFile("a.txt", user.Path("out"), callback));
    EXPECT_TRUE(OrvakLib::UnzipFile("a.zip", user.Path("out"), callback));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(user.Read("out/a.txt"), "new");
}

TEST(OrvakLib, StartingNamesTheTraceFileAndEndingDropsTheSettings) {
    const test::FreshUser user;
    // With the path cleared first, the file read below can only have been named by Init.
    SetCrashTracePath(nullptr);
    OrvakLib library;
    ASSERT_TRUE(library.Init());
    InternalCrashTraceMsg("here\n");
    EXPECT_NE(ReadWholeFile(GetCrashTraceFile()).value_or("").find("here"), std::string::npos);

    SetUserConfig("key", "value", ConfigSetEnum::kMyHub);
    library.Shutdown();
    EXPECT_FALSE(FindConfig("key", ConfigSetEnum::kMyHub));
    // Starts the global library after the local one has shut down, since the settings that
    // Shutdown drops are shared by the whole process.
    EXPECT_TRUE(orvaklib.Init());
}

}  // namespace
}  // namespace orvak
