#include <gmock/gmock.h>

#include "server/model/script_calls.h"
#include "server/model/tables/values/strings.h"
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

}  // namespace
}  // namespace orvak::server
