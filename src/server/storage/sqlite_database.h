#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/model/values/owned_value.h"
#include "server/model/world/held_records.h"

struct sqlite3;
struct sqlite3_stmt;

// The native sides of `/database` and `/database/query`. A failure of SQLite is no runtime error: it is kept, on the
// query and on its database, for the script to ask about.

namespace orvak::server {

struct SqlError {
    int code = 0;
    std::string text;
};

class SqliteQuery;

class SqliteDatabase final : public InternalData {
public:
    ~SqliteDatabase() override { Close(); }

    /// The path has passed the safety check. Databases on the same file share one connection.
    bool Open(const std::string& checkedPath);

    /// Closes its queries too.
    void Close();

    /// Empty while it is closed.
    const std::string& FileName() const { return fileName; }
    const SqlError& Error() const { return error; }
    StringId TextId() const override;

private:
    friend class SqliteQuery;

    std::string fileName;
    std::shared_ptr<sqlite3> connection;
    SqlError error;
    std::vector<SqliteQuery*> queries;
};

class SqliteQuery final : public InternalData {
public:
    ~SqliteQuery() override { Close(); }

    /// Extends the statement, or begins the next when this one has been executed.
    void Add(std::string_view sql);
    void Clear();

    /// Leaves the query before its first row. A file that the SQL attaches and the file check refuses is a runtime
    /// error, raised once the statement has stopped. A name that the SQL computes, which the check cannot see, is
    /// refused, as is a file that a statement attaches when it runs again and that the check now refuses. A statement
    /// that writes runs to its end here, once, and keeps the rows that it gives back: stepping it again after a reset
    /// would write again.
    bool Execute(SqliteDatabase& target);
    /// Raises a refusal as `Execute` does.
    bool NextRow();
    bool Rewind();
    /// A query that was executed and never read is stepped once more first, so that the database hears of a failure
    /// that its rows would have met.
    void Close();

    int RowsAffected() const;
    int ColumnCount() const;

    /// Null for a column that it does not have.
    OwnedValue ColumnName(int column) const;
    OwnedValue ColumnValue(int column) const;

    /// The columns' names with their values. Null without a statement.
    OwnedValue RowData() const;

    const SqlError& Error() const { return error; }
    StringId TextId() const override;

private:
    /// Notes the outcome of a call, and tells whether it is a success.
    bool Note(int result, SqliteDatabase& target);
    /// Refuses a step of a statement that attaches a file that the world may not open, or that left the connection
    /// holding one. The steps of one run share the bound from `start`; one begun once the world's time to end has run
    /// out fails at once.
    int Step(std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now());
    bool Run(SqliteDatabase& target);
    bool KeepWrittenRows();
    bool NextWrittenRow();

    static constexpr size_t kNoWrittenRow = SIZE_MAX;

    /// The rows that a statement which writes gave back when it ran.
    struct WrittenRows {
        std::vector<std::vector<OwnedValue>> rows;
        size_t next = 0;
        size_t current = kNoWrittenRow;
    };

    std::string text;
    SqliteDatabase* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    SqlError error;
    bool isExecuted = false;
    bool isDone = false;
    std::vector<std::string> attachments;  ///< The files that the statement attaches by name.
    bool hasFetchedRow = false;
    std::optional<WrittenRows> writtenRows;
};

}  // namespace orvak::server
