/*
 * Drives the `_qx_db_` procs from a script against a real MariaDB server and compares what the
 * script logs. Call runs one proc of the world with the server's identifier, user and password,
 * and returns the lines it wrote. Each SHOW writes its arguments as one JSON array, so an expected
 * line lists the results of several calls in the order they were made. A failed connect or execute
 * adds a line of its own.
 */
#include <gmock/gmock.h>

#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "support/mariadb_server.h"
#include "support/test_server.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using testing::HasSubstr;

// Each proc is given the identifier, the user and the password, and shows what it finds on the log.
constexpr char kWorld[] = R"qx(
#define SHOW(values...) world.log << json_encode(list(values))

/column
	var/name
	var/table
	var/index
	var/kind
	var/flags
	New(name, table, index, kind, flags, length, longest)
		src.name = name
		src.table = table
		src.index = index
		src.kind = kind
		src.flags = flags

/proc/connect(id, user, password)
	var/con = _qx_db_new_con()
	if(!_qx_db_connect(con, id, user, password, 0, ""))
		world.log << "cannot connect: [_qx_db_error_msg(con)]"
	return con

/proc/execute(con, sql, mode = 0)
	var/query = _qx_db_new_query()
	if(!_qx_db_execute(query, sql, con, mode, null))
		world.log << "failed: [_qx_db_error_msg(query)]"
	return query

/world/proc/Rows(id, user, password)
	var/con = connect(id, user, password)
	SHOW(_qx_db_is_connected(con), _qx_db_is_connected(_qx_db_new_query()), _qx_db_is_connected(5))
	execute(con, "CREATE TABLE goods (id INT PRIMARY KEY, name VARCHAR(20), price VARCHAR(10), picture BLOB)")
	var/insert = "INSERT INTO goods VALUES (1, [_qx_db_quote(con, "O'Brien")], '12.5', 'pixels'), (2, NULL, '12.5kg', NULL)"
	SHOW(_qx_db_rows_affected(execute(con, insert)))
	var/query = execute(con, "SELECT name, price, picture FROM goods ORDER BY id", 1)
	SHOW(_qx_db_rows_affected(query), _qx_db_row_count(query))
	var/list/values = list("old", "old", "old", "old")
	var/list/conversions = list(1, 3, 2)
	SHOW(_qx_db_next_row(query, values, conversions), values[1], values[2], isfile(values[3]))
	world.log << file2text(values[3])
	SHOW(_qx_db_next_row(query, values, conversions), values)
	SHOW(_qx_db_next_row(query, values, conversions), values)
	SHOW(_qx_db_rows_affected(execute(con, "UPDATE goods SET price = '1'")))
	SHOW(_qx_db_close(query), _qx_db_next_row(query, values, null), _qx_db_close(con), _qx_db_is_connected(con))

/world/proc/Columns(id, user, password)
	var/con = connect(id, user, password)
	execute(con, "CREATE TABLE parts (id INT NOT NULL PRIMARY KEY, label TEXT, weight DOUBLE)")
	var/list/columns = _qx_db_columns(execute(con, "SELECT * FROM parts"), /column)
	SHOW(columns)
	for(var/name in columns)
		var/column/C = columns[name]
		SHOW(C.name, C.table, C.index, C.kind, C.flags)
	SHOW(_qx_db_columns(con, /column), _qx_db_columns(execute(con, "SELECT 1"), 7))

/world/proc/Streamed(id, user, password)
	var/con = connect(id, user, password)
	var/query = execute(con, "SELECT 1 UNION SELECT 2", 2)
	var/list/values = list()
	SHOW(_qx_db_row_count(query), _qx_db_next_row(query, values, null), _qx_db_next_row(query, values, null))
	SHOW(_qx_db_next_row(query, values, null), _qx_db_row_count(query))

/world/proc/Hostile(id, user, password)
	var/con = connect(id, user, password)
	execute(con, "CREATE TABLE notes (body TEXT)")
	var/hostile = "x'); DROP TABLE notes; -- \\ \" \n"
	execute(con, "INSERT INTO notes VALUES ([_qx_db_quote(con, hostile)])")
	var/query = execute(con, "SELECT body FROM notes")
	var/list/values = list()
	SHOW(_qx_db_next_row(query, values, null), values[1] == hostile, _qx_db_quote(query, hostile))

/world/proc/Failures(id, user, password)
	var/con = connect(id, user, "wrong")
	SHOW(_qx_db_is_connected(con), findtext(_qx_db_error_msg(con), "Access denied") > 0)
	var/query = execute(con, "SELECT 1")
	SHOW(_qx_db_error_msg(query), _qx_db_error_msg(5), _qx_db_row_count(query), _qx_db_rows_affected(query))
	con = connect("mysql:shop", user, password)
	SHOW(_qx_db_execute(query, "SELECT 1", query, 0, null), _qx_db_quote(query, "x"), _qx_db_close(3))
	con = connect(id, user, password)
	execute(con, "SELEC 1")
)qx";

class LegacyDatabase : public test::MariaDbTest {
protected:
    void SetUp() override {
        MariaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the world would start with no server to talk to.
        if (IsSkipped() || HasFatalFailure()) return;
        game.Start(kWorld);
    }

    /// The lines that the proc showed.
    std::vector<std::string> Call(std::string_view proc) {
        game.log.clear();
        const std::string identifier = server.Identifier();
        const OwnedValue args[] = {OwnedValue(InternStringValue(identifier)),
                                   OwnedValue(InternStringValue(test::MariaDbServer::kUser)),
                                   OwnedValue(InternStringValue(test::MariaDbServer::kPassword))};
        // These are plain values taken from `args`, which keeps the texts alive and so has to
        // outlast the call.
        const Value passed[] = {args[0].Get(), args[1].Get(), args[2].Get()};
        // The proc's result is taken over and dropped at once, since the tests look at the log
        // alone.
        OwnedValue::Adopt(CallProcByName(kNullValue, kServerQuery, InternPermanentString(proc), kWorldValue, passed));
        std::vector<std::string> lines;
        for (const std::string_view line : SplitText(game.log, '\n')) {
            // The log ends in a line break, which would otherwise give an empty last line.
            if (!line.empty()) lines.emplace_back(line);
        }
        return lines;
    }

    test::TestServer game;
};

TEST_F(LegacyDatabase, RunsStatementsAndConvertsTheirColumns) {
    // In the first row the conversions turn the text '12.5' into a number and the picture into a
    // file. In the second, '12.5kg' is no whole number text and gives null. The value list starts
    // with four "old" entries, is cut to the three columns, and is emptied once the rows run out.
    // Calls on a handle of the wrong kind give null, while calls on a closed one give 0.
    EXPECT_THAT(Call("Rows"), testing::ElementsAre(          //
                                  "[1,null,null]",           //
                                  "[2]",                     //
                                  "[null,2]",                //
                                  "[1,\"O'Brien\",12.5,1]",  //
                                  "pixels",                  //
                                  "[1,[null,null,null]]",    //
                                  "[0,[]]",                  //
                                  "[2]",                     //
                                  "[1,0,1,0]"));
}

TEST_F(LegacyDatabase, DescribesColumnsWithObjectsOfTheGivenType) {
    // The list maps each column name to a new /column object, which JSON shows by its name. The
    // lines after it give name, table, index from zero, kind and flags. The last line asks a
    // connection instead of a query, and then passes 7 where a type is due: both give null.
    EXPECT_THAT(Call("Columns"), testing::ElementsAre(                                               //
                                     "[{\"id\":\"id\",\"label\":\"label\",\"weight\":\"weight\"}]",  //
                                     "[\"id\",\"parts\",0,4,13]",                                    //
                                     "[\"label\",\"parts\",1,14,0]",                                 //
                                     "[\"weight\",\"parts\",2,8,1]",                                 //
                                     "[null,null]"));
}

TEST_F(LegacyDatabase, CountsStreamedRowsOnlyOnceTheyAreRead) {
    // The query runs with mode 2, where the row count is null until a read has found the end. Two
    // rows are read, the third read gives 0, and then the count is 2.
    EXPECT_THAT(Call("Streamed"), testing::ElementsAre("[null,1,1]", "[0,2]"));
}

TEST_F(LegacyDatabase, AQuotedTextStaysData) {
    // The text closes the quote and the statement, drops the table, and adds a backslash, a double
    // quote and a line break. That the row can still be selected and equals the text shows that
    // none of it ran. Quoting needs a connection, so asking a query gives null.
    EXPECT_THAT(Call("Hostile"), testing::ElementsAre("[1,1,null]"));
}

TEST_F(LegacyDatabase, FailuresGiveZeroOrNullAndTheirWords) {
    const std::vector<std::string> lines = Call("Failures");
    // Stops here on a wrong number of lines, because the checks below index into them.
    ASSERT_EQ(lines.size(), 7u) << game.log;
    EXPECT_THAT(lines[0], HasSubstr("cannot connect: Access denied for user"));
    EXPECT_EQ(lines[1], "[0,1]");
    EXPECT_EQ(lines[2], "failed: not connected");
    // The query keeps the message of its failed execute; the number 5 is no handle and has none.
    EXPECT_EQ(lines[3], "[\"not connected\",null,null,null]");
    EXPECT_EQ(lines[4], "cannot connect: Invalid database identifier: mysql:shop");
    EXPECT_EQ(lines[5], "[null,null,null]");
    EXPECT_THAT(lines[6], HasSubstr("failed: You have an error in your SQL syntax"));
}

}  // namespace
}  // namespace orvak::server
