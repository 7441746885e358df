/*
 * Checks whether environment variables set by a world's script reach the server process. A
 * generated script sets and reads back each name through SetConfig and GetConfig and logs the
 * results, and the tests compare that log with the process's own variables. The world must see its
 * own changes in either case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/test_server.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using test::TestServer;

/// Variables that this process, its client libraries or the programs that it starts read: where code, plugins,
/// character sets, messages, sockets and temporary files are found, and what "~/" means.
constexpr const char* kReadByOthers[] = {
    "LD_PRELOAD",
    "PATH",
    "HOME",
    "XDG_CONFIG_HOME",
    "TMPDIR",
    "SQLITE_TMPDIR",
    "TMP",
    "TEMP",
    "GCONV_PATH",
    "GLIBC_TUNABLES",
    "LOCPATH",
    "NLSPATH",
    "MYSQL_UNIX_PORT",
    "MARIADB_PLUGIN_DIR",
    "LIBMYSQL_PLUGINS",
    "ORVAK_GAME_MODE",
};

std::optional<std::string> ProcessVariable(const char* name) {
    // The value is copied, since a later change to the environment may overwrite what getenv
    // points to.
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

/// Sets every variable to "plug", reads each back, removes PATH and reads that back.
std::string WorldSettingAll() {
    std::string source = "/world/New()\n";
    for (const char* name : kReadByOthers) {
        source += StrCat("\tSetConfig(\"env\", \"", name, "\", \"plug\")\n");
        source += StrCat("\tworld.log << \"", name, "=[GetConfig(\"env\", \"", name, "\")]\"\n");
    }
    // Null removes the variable, so the read after it logs nothing behind "PATH=".
    source += "\tSetConfig(\"HOME/env\", \"PATH\", null)\n";
    source += "\tworld.log << \"PATH=[GetConfig(\"env\", \"PATH\")]\"\n";
    return source + "\tdel world\n";
}

std::string Expected(std::string_view pathAfter) {
    std::string log;
    for (const char* name : kReadByOthers) log += StrCat(name, "=plug\n");
    return StrCat(log, "PATH=", pathAfter, "\n");
}

TEST(WorldEnvironment, AWorldThatIsNotTrustedKeepsWhatItSetsToItself) {
    // Taken before any world runs, to compare with afterwards. It must exist, or its removal by
    // the script could not be noticed.
    const std::optional<std::string> path = ProcessVariable("PATH");
    ASSERT_TRUE(path);
    for (const char* safety : {"-safe", "-ultrasafe"}) {
        TestServer server;
        server.Start(WorldSettingAll(), {safety});
        ASSERT_TRUE(server.RunToEnd());
        EXPECT_EQ(server.log, Expected("")) << safety;
        for (const char* name : kReadByOthers) {
            EXPECT_NE(ProcessVariable(name), "plug") << name << " " << safety;
        }
        EXPECT_EQ(ProcessVariable("PATH"), path) << safety;
        // The changes are kept apart without asking the user for leave.
        EXPECT_TRUE(server.questions.empty());
    }
}

TEST(WorldEnvironment, ATrustedWorldSetsTheProcesssOwn) {
    TestServer server;
    server.Start(
        "/world/New()\n"
        "\tSetConfig(\"env\", \"ORVAK_GAME_MODE\", \"on\")\n"
        "\tworld.log << GetConfig(\"env\", \"ORVAK_GAME_MODE\")\n"
        "\tdel world\n",
        {"-trusted"});
    ASSERT_TRUE(server.RunToEnd());
    EXPECT_EQ(server.log, "on\n");
    EXPECT_EQ(ProcessVariable("ORVAK_GAME_MODE"), "on");
    // The variable now belongs to this process and would outlive the server, so it is removed
    // before other tests run.
    unsetenv("ORVAK_GAME_MODE");
}

}  // namespace
}  // namespace orvak::server
