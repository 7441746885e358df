/*
 * Tests database connections and queries against a real MariaDB server supplied by the base
 * fixture. A DbQuery holds a counted reference to its connection, its statement text and its
 * cursor mode, so passing no text, a null connection or the default mode to Execute reuses what it
 * has. The GivenUpStatement tests add a second session on a driver with short time limits: the
 * fixture's connection holds locks and checks results while the other session runs the statement
 * that must be given up. The last test needs no server.
 */
#include "utils/sql/db_connection.h"

#include <gmock/gmock.h>

#include "support/mariadb_server.h"
#include "utils/sql/mysql_driver.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class Connection : public test::MariaDbTest {
protected:
    void SetUp() override {
        MariaDbTest::SetUp();
        // The base may have skipped or failed the test, for instance for want of a server, and
        // that only returns from its own SetUp. Connecting regardless would use a server that is
        // not there.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Connect(*connection, server.Identifier())) << connection->ErrorText();
    }

    bool Connect(DbConnection& on, const std::string& identifier, const char* password = Server::kPassword) {
        return on.Connect(identifier, Server::kUser, password, CursorMode::kDefault, "");
    }

    /// Runs a statement that must succeed.
    void Run(std::string_view sql) {
        DbQuery query;
        ASSERT_TRUE(query.Execute(sql, connection.Get(), CursorMode::kDefault)) << sql << ": " << query.ErrorText();
    }

    /// The first column of every row.
    std::vector<std::optional<std::string>> Rows(DbQuery& query) {
        std::vector<std::optional<std::string>> rows;
        while (query.NextRow()) {
            // The column is only a view, so it is copied into a string that outlives the row. SQL
            // NULL stays apart from empty text.
            const std::optional<std::string_view> column = query.Column(0);
            rows.push_back(column ? std::optional<std::string>(*column) : std::nullopt);
        }
        return rows;
    }

    using Server = test::MariaDbServer;
    RefPtr<DbConnection> connection = MakeRef<DbConnection>();
};

TEST_F(Connection, RunsStatementsAndReadsTheirRows) {
    Run("CREATE TABLE items (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20), data BLOB)");
    DbQuery insert;
    // The server turns the escape into a NUL byte, so the value has three bytes and must come back
    // with its full length. Two rows go in, and InsertId gives the id of the first of them.
    ASSERT_TRUE(insert.Execute("INSERT INTO items (name, data) VALUES ('a', 'x\\0y'), (NULL, NULL)", connection.Get(),
                               CursorMode::kDefault));
    EXPECT_EQ(insert.RowsAffected(), 2);
    EXPECT_EQ(insert.InsertId(), 1);
    EXPECT_EQ(insert.FieldCount(), 0u);

    DbQuery select;
    ASSERT_TRUE(select.Execute("SELECT name, data FROM items ORDER BY id", connection.Get(), CursorMode::kStored));
    // A statement that returns rows has no count of affected ones and says so with -1; their
    // number comes from RowCount, at once for a stored result.
    EXPECT_EQ(select.RowsAffected(), -1);
    EXPECT_EQ(select.RowCount(), 2);
    ASSERT_TRUE(select.NextRow());
    EXPECT_EQ(select.Column(0), "a");
    EXPECT_EQ(select.Column(1), std::string_view("x\0y", 3));
    // No value can mean three things: an index past the last column as here, an SQL NULL, or no
    // current row, as after the last NextRow.
    EXPECT_EQ(select.Column(2), std::nullopt);
    ASSERT_TRUE(select.NextRow());
    EXPECT_EQ(select.Column(0), std::nullopt);
    EXPECT_FALSE(select.NextRow());
    EXPECT_EQ(select.Column(0), std::nullopt);

    DbQuery update;
    ASSERT_TRUE(update.Execute("UPDATE items SET name = 'b'", connection.Get(), CursorMode::kDefault));
    EXPECT_EQ(update.RowsAffected(), 2);
}

TEST_F(Connection, KnowsTheCountOfStreamedRowsOnlyAtTheirEnd) {
    Run("CREATE TABLE numbers (n INT)");
    Run("INSERT INTO numbers VALUES (1), (2), (3)");
    DbQuery query;
    ASSERT_TRUE(query.Execute("SELECT n FROM numbers ORDER BY n", connection.Get(), CursorMode::kStreamed));
    // Streamed rows are fetched as they are read, so the count is -1 until NextRow has reported
    // the end.
    EXPECT_EQ(query.RowCount(), -1);
    EXPECT_EQ(Rows(query), (std::vector<std::optional<std::string>>{"1", "2", "3"}));
    EXPECT_EQ(query.RowCount(), 3);

    // The mode stays the query's until another is asked for.
    ASSERT_TRUE(query.Execute(std::nullopt, nullptr, CursorMode::kDefault));
    EXPECT_EQ(query.Mode(), CursorMode::kStreamed);
    // With no text given the held statement runs again, this time stored, so its count is known
    // before any row is read.
    ASSERT_TRUE(query.Execute(std::nullopt, connection.Get(), CursorMode::kStored));
    EXPECT_EQ(query.RowCount(), 3);
}

TEST_F(Connection, DescribesEachColumn) {
    Run("CREATE TABLE kinds (id INT UNSIGNED NOT NULL PRIMARY KEY, label VARCHAR(8), raw BLOB, price DOUBLE, "
        "seen DATETIME, small TINYINT, amount DECIMAL(5,2))");
    DbQuery query;
    ASSERT_TRUE(query.Execute("SELECT * FROM kinds", connection.Get(), CursorMode::kDefault));
    ASSERT_EQ(query.FieldCount(), 7u);
    const struct {
        const char* name;
        DbFieldType type;
        uint32_t flags;
    } expected[] = {
        {"id", DbFieldType::kLong, 0x1 | 0x4 | 0x8 | 0x10},
        {"label", DbFieldType::kText, 0},
        {"raw", DbFieldType::kBlob, 0x2},
        {"price", DbFieldType::kDouble, 0x1},
        {"seen", DbFieldType::kDateTime, 0x2},
        {"small", DbFieldType::kTiny, 0x1},
        {"amount", DbFieldType::kOther, 0},  // the servers' newer decimal type is none of the table's
    };
    // SELECT * keeps the order in which the table was created, so the index into the expected
    // columns is the index of the field.
    for (uint32_t index = 0; index < std::size(expected); ++index) {
        DbField field;
        ASSERT_TRUE(query.FieldInfo(index, field)) << index;
        EXPECT_EQ(field.name, expected[index].name);
        EXPECT_EQ(field.table, "kinds");
        EXPECT_EQ(field.type, expected[index].type) << field.name;
        EXPECT_EQ(field.flags, expected[index].flags) << field.name;
    }
    DbField beyond;
    // Seven columns have indexes 0 to 6, so 7 is the first one refused.
    EXPECT_FALSE(query.FieldInfo(7, beyond));
}

TEST_F(Connection, QuotesThroughTheClientLibrary) {
    EXPECT_EQ(connection->QuoteText("O'Brien"), "'O\\'Brien'");
    EXPECT_EQ(connection->QuoteText(std::nullopt), "NULL");
    // Room for every byte to be escaped, two quotes and a NUL.
    EXPECT_EQ(connection->QuotedLength(std::string(10, 'a')), 23u);
    EXPECT_EQ(connection->QuotedLength(std::string(100, 'a')), 203u);
    char tooShort[4];
    size_t written = 0;
    // Even without escapes the result takes five characters and a NUL, so four bytes are refused
    // instead of holding a cut text.
    EXPECT_FALSE(connection->Quote("abc", tooShort, written));

    // What a quoted text holds comes back as it went in, however it tries to end the statement.
    const std::string hostile = "x'); DROP TABLE notes; -- \\\" \n\r\x1A";
    Run("CREATE TABLE notes (body TEXT)");
    DbQuery insert;
    insert.AddText("INSERT INTO notes VALUES (");
    insert.SetQuoteMode(true);
    // Quoting needs the connection, and the statement that misses a piece is gone.
    insert.AddText(hostile);
    EXPECT_EQ(insert.Text(), std::nullopt);
    // Quoting is off while the statement's own words are added and on for the value alone, or the
    // SQL itself would become a string. The text starts anew because the failed piece took all of
    // it away.
    insert.SetQuoteMode(false);
    insert.AddText("INSERT INTO notes VALUES (");
    insert.SetQuoteMode(true);
    // Gives the query its connection before anything is run, so that the next piece can be quoted.
    insert.Attach(connection.Get(), CursorMode::kDefault);
    insert.AddText(hostile);
    insert.SetQuoteMode(false);
    insert.AddText(")");
    ASSERT_TRUE(insert.Execute(std::nullopt, connection.Get(), CursorMode::kDefault)) << insert.ErrorText();
    EXPECT_EQ(insert.Text(), "INSERT INTO notes VALUES (" + *connection->QuoteText(hostile) + ")");
    DbQuery select;
    ASSERT_TRUE(select.Execute("SELECT body FROM notes", connection.Get(), CursorMode::kDefault));
    EXPECT_EQ(Rows(select), std::vector<std::optional<std::string>>{hostile});
}

TEST_F(Connection, ReachesTheServerThroughItsSocket) {
    const RefPtr<DbConnection> local = MakeRef<DbConnection>();
    // The last field of the identifier may be a socket's path in place of a port.
    EXPECT_TRUE(Connect(*local, std::string("dbi:mysql:shop:localhost:") + server.SocketPath())) << local->ErrorText();
    // No field that is wholly a port, and no socket of that name.
    EXPECT_FALSE(Connect(*local, "dbi:mysql:shop:localhost:" + std::to_string(server.Port()) + "x"));
    EXPECT_THAT(local->ErrorText(), HasSubstr("socket"));
}

TEST_F(Connection, FailuresKeepTheirWords) {
    const RefPtr<DbConnection> other = MakeRef<DbConnection>();
    const struct {
        std::string identifier;
        const char* password;
        std::string words;
    } cases[] = {
        {server.Identifier(), "wrong", "Access denied"},
        {"odbc:mysql:shop", Server::kPassword, "Invalid database identifier: odbc:mysql:shop"},
        {"dbi:postgres:shop", Server::kPassword, "Invalid argument"},
        {"dbi:mysql", Server::kPassword, "Invalid argument"},
    };
    // One connection goes through all the cases, so each failure must also replace the words of
    // the one before.
    for (const auto& [identifier, password, words] : cases) {
        EXPECT_FALSE(Connect(*other, identifier, password)) << identifier;
        EXPECT_FALSE(other->IsConnected());
        EXPECT_THAT(other->ErrorText(), HasSubstr(words)) << identifier;
    }
    // The identifier has 602 characters, and the message that would quote it is cut to 499.
    const std::string longIdentifier = "x:" + std::string(600, 'y');
    EXPECT_FALSE(Connect(*other, longIdentifier));
    EXPECT_EQ(other->ErrorText().size(), 499u);

    DbQuery query;
    EXPECT_FALSE(query.Execute("SELEC 1", connection.Get(), CursorMode::kDefault));
    EXPECT_THAT(query.ErrorText(), HasSubstr("SQL syntax"));
    // A connection that never connected and a null one fail with the same words.
    EXPECT_FALSE(query.Execute("SELECT 1", other.Get(), CursorMode::kDefault));
    EXPECT_EQ(query.ErrorText(), "not connected");
    DbQuery lonely;
    EXPECT_FALSE(lonely.Execute("SELECT 1", nullptr, CursorMode::kDefault));
    EXPECT_EQ(lonely.ErrorText(), "not connected");

    // A streamed result cannot be read again.
    ASSERT_TRUE(query.Execute("SELECT 1", connection.Get(), CursorMode::kStreamed));
    EXPECT_FALSE(query.Execute(std::nullopt, connection.Get(), static_cast<CursorMode>(3)));
    EXPECT_EQ(query.ErrorText(), "cursor incapable");
    // The refusal does not spoil the query: with a new text it runs again.
    ASSERT_TRUE(query.Execute("SELECT 2", connection.Get(), CursorMode::kStored)) << query.ErrorText();
}

TEST_F(Connection, LetsItsQueriesGoBeforeItsHandleAndLivesAsLongAsTheyDo) {
    DbQuery query;
    ASSERT_TRUE(query.Execute("SELECT 1", connection.Get(), CursorMode::kDefault));
    // One reference is the fixture's and one the query's. Disconnecting ends the query's result
    // but leaves its reference, so the same object can be connected again.
    EXPECT_EQ(connection->RefCount(), 2);
    EXPECT_TRUE(connection->Disconnect());
    EXPECT_FALSE(query.NextRow());
    EXPECT_FALSE(query.Execute(std::nullopt, nullptr, CursorMode::kDefault));
    EXPECT_EQ(query.ErrorText(), "not connected");
    ASSERT_TRUE(Connect(*connection, server.Identifier()));

    // The query keeps the connection after its first holder is gone.
    DbConnection* kept = connection.Get();
    connection = nullptr;
    ASSERT_TRUE(query.Execute("SELECT 5", nullptr, CursorMode::kDefault));
    ASSERT_TRUE(query.NextRow());
    EXPECT_EQ(query.Column(0), "5");
    EXPECT_EQ(query.Connection(), kept);

    DbQuery copy;
    copy.CopyFrom(query);
    // The fixture's reference is gone, so the two are the query's and its copy's. The copy also
    // took over the text, which is why it can run "SELECT 5" without being given one.
    EXPECT_EQ(kept->RefCount(), 2);
    ASSERT_TRUE(copy.Execute(std::nullopt, nullptr, CursorMode::kDefault));
    EXPECT_EQ(Rows(copy), std::vector<std::optional<std::string>>{"5"});
}

/// A driver of the test's own, whose bounds are short, with one connection to the server.
class GivenUpStatement : public Connection {
protected:
    // Two sessions are needed because a transaction does not wait for its own locks. InnoDB is
    // named because the tests rely on its row locks and transactions.
    void SetUp() override {
        Connection::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(driver.OpenHandle("", CursorMode::kDefault, handle), 0);
        const std::string rest = StrFormat("%s:127.0.0.1:%u", Server::kDatabase, server.Port());
        ASSERT_EQ(driver.Connect(handle, rest, Server::kUser, Server::kPassword, CursorMode::kDefault, "", {}), 0)
            << driver.ErrorText(1, handle);
        Run("CREATE TABLE gold (id INT PRIMARY KEY, n INT) ENGINE=InnoDB");
        Run("INSERT INTO gold VALUES (1, 100)");
    }

    void TearDown() override {
        // The handle is still null where the test was skipped or failed before it was opened.
        if (handle) driver.CloseHandle(handle);
    }

    /// Runs a purchase on the test's driver, and tells how long it took.
    DbOutcome Buy(std::chrono::steady_clock::duration& took) {
        const auto start = std::chrono::steady_clock::now();
        const DbOutcome outcome = driver.Run(handle, "UPDATE gold SET n = n - 10 WHERE id = 1", CursorMode::kDefault);
        took = std::chrono::steady_clock::now() - start;
        return outcome;
    }

    // Reads through the fixture's connection, not the one under test. A failure returns the
    // error's words, so they show up in the comparison that then fails.
    std::optional<std::string> Gold() {
        DbQuery query;
        if (!query.Execute("SELECT n FROM gold", connection.Get(), CursorMode::kDefault)) return query.ErrorText();
        return Rows(query).at(0);
    }

    // Together they give a statement at most three seconds to end and be stopped, the upper limit
    // the first test measures against.
    static constexpr DbBounds kBounds{std::chrono::seconds(2), std::chrono::seconds(1)};
    MySql_DBDriver driver{MySql_DBDriver::DefaultLibraries(), kBounds};
    DbHandle* handle = nullptr;
};

TEST_F(GivenUpStatement, IsStoppedOnTheServerAndFailsInTheServersWords) {
    // The row is held by another transaction for longer than the statement may wait.
    Run("START TRANSACTION");
    // FOR UPDATE locks the row until the COMMIT below, so the purchase has to wait for as long as
    // this transaction is open.
    Run("SELECT n FROM gold WHERE id = 1 FOR UPDATE");
    std::chrono::steady_clock::duration took{};
    const DbOutcome outcome = Buy(took);
    EXPECT_NE(outcome.code, 0);
    // The server itself confirmed the stop, so the caller knows the purchase was not made. The 100
    // read after the lock is released bears this out.
    EXPECT_FALSE(outcome.mayHaveRun);
    EXPECT_EQ(driver.ErrorText(outcome.code, handle), "Query execution was interrupted");
    EXPECT_GE(took, kBounds.statement);
    EXPECT_LT(took, kBounds.statement + kBounds.connect);
    Run("COMMIT");
    EXPECT_EQ(Gold(), "100");

    // The connection goes on, and a statement that ends in time is carried out.
    EXPECT_EQ(Buy(took).code, 0);
    EXPECT_EQ(Gold(), "90");
}

TEST_F(GivenUpStatement, SaysItMayStillBeCarriedOutWhereTheServerCannotBeReached) {
    ASSERT_TRUE(server.Pause());
    std::chrono::steady_clock::duration took{};
    const DbOutcome outcome = Buy(took);
    // Resumed before the checks, so that the server runs again whatever they find.
    server.Resume();
    // The paused server cannot answer the request to stop either, so the outcome stays unknown.
    // Repeating the purchase blindly could take the 10 twice.
    EXPECT_TRUE(outcome.mayHaveRun);
    EXPECT_EQ(driver.ErrorText(outcome.code, handle), "Lost connection to server during query");
    // One second more than the two limits, so giving up must take less than four seconds in all.
    EXPECT_LT(took, kBounds.statement + kBounds.connect + std::chrono::seconds(1));
}

TEST(MysqlDriver, WithoutAClientLibrarySaysSoAndOpensNothing) {
    MySql_DBDriver driver({"libnothing-such.so.0"});
    EXPECT_FALSE(driver.IsLoaded());
    DbHandle* handle = nullptr;
    EXPECT_EQ(driver.OpenHandle("", CursorMode::kDefault, handle), 1);
    EXPECT_EQ(handle, nullptr);
    // The reason can be asked for without a handle, since none could be opened, and it names the
    // library that was tried.
    EXPECT_THAT(driver.ErrorText(1, nullptr), StartsWith("no MySQL or MariaDB client library could be loaded"));
    EXPECT_THAT(driver.ErrorText(1, nullptr), HasSubstr("libnothing-such.so.0"));

    std::string time;
    EXPECT_EQ(driver.FormatTime(nullptr, 0, time), 0);
    // Time 0 falls in 1969 or 1970 depending on the local time zone, so the pattern allows both
    // years. Formatting it needs neither the library nor a handle.
    EXPECT_THAT(time, testing::MatchesRegex("'19(69|70)-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:00'"));
    EXPECT_EQ(driver.Reserved(), 22);
}

}  // namespace
}  // namespace orvak
