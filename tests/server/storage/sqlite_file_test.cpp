#include <gmock/gmock.h>

#include <filesystem>

#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "support/shell.h"
#include "support/test_server.h"

namespace orvak::server {
namespace {

constexpr char kWorld[] = R"qx(
/world/proc/Write(name)
	var/database/db = new(name)
	var/database/query/query = new("CREATE TABLE notes (id INTEGER, body TEXT, weight REAL)")
	query.Execute(db)
	query.Add("INSERT INTO notes VALUES (?, ?, ?)", 7, "x'); DROP TABLE notes; --", 2.5)
	query.Execute(db)
	db.Close()
)qx";

// What a world writes is an ordinary database, which other programs read as it is.
TEST(SqliteFile, IsReadByTheSqliteShell) {
    test::TestServer server;
    server.Start(kWorld);
    const OwnedValue name(InternStringValue("notes.db"));
    const Value args[] = {name.Get()};
    OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, InternPermanentString("Write"), kWorldValue, args));
    ASSERT_EQ(server.log, "");

    const test::ShellResult shell = test::RunShell("sqlite3 -separator '|' '" + server.folder.Path("game/notes.db") +
                                                   "' 'SELECT * FROM notes; PRAGMA journal_mode;'");
    EXPECT_EQ(shell.exitCode, 0);
    EXPECT_EQ(shell.output, "7|x'); DROP TABLE notes; --|2.5\nwal\n");
}

constexpr char kAttachingWorld[] = R"qx(
/var/database/db
/var/database/query/attach

/world/proc/Attach()
	db = new("own.db")
	attach = new("ATTACH 'door/far.db' AS far")
	world.log << "attached [attach.Execute(db)] [attach.Error()]"

/world/proc/AttachAgain()
	var/database/query/write = new("CREATE TABLE far.t (x)")
	world.log << "again [attach.Reset()] [attach.Reset()]"
	try
		world.log << "[attach.NextRow()]"
	catch(var/exception/refusal)
		world.log << "[refusal.name]"
	world.log << "[attach.Error()] [write.Execute(db)]"
)qx";

// A statement that attaches is checked again each time it runs, not only when it is prepared: where its name led to
// no folder, one may have been made since, or a link to somewhere else.
TEST(SqliteFile, AnAttachThatRunsAgainIsCheckedAgain) {
    test::TestServer server;
    const std::string outside = server.folder.Path("outside");
    std::filesystem::create_directories(outside);
    server.Start(kAttachingWorld, {"-safe"});
    const auto call = [](const char* proc) {
        OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, InternPermanentString(proc), kWorldValue, {}));
    };
    call("Attach");
    EXPECT_EQ(server.log, "attached 0 14\n");

    std::filesystem::create_directory_symlink(outside, server.folder.Path("game/door"));
    server.log.clear();
    call("AttachAgain");
    EXPECT_THAT(server.log, testing::StartsWith("again 0 1\nSafety violation: tried to access '"));
    EXPECT_THAT(server.log, testing::EndsWith("23 0\n"));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

}  // namespace
}  // namespace orvak::server
