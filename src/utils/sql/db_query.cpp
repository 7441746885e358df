/*
 * Runs SQL statements over a shared connection and hands out their rows, with the connection's
 * driver doing the work. Text is gathered piece by piece or given whole to Execute, and stays for
 * another run; NextRow then moves the current row that Column reads. Attaching enters the query in
 * the connection's list as a bare pointer, so Detach must take it out before the query dies.
 * Driver failures end up in the query's error, which ErrorText puts into words.
 */
#include <algorithm>

#include "utils/sql/db_connection.h"
#include "utils/sql/db_error_text.h"

namespace orvak {
namespace {

/// What the failure of a statement that the server may still carry out adds to the server's words.
constexpr std::string_view kMayStillRun = " (the statement may still be carried out)";

}  // namespace

DbQuery::~DbQuery() {
    Detach();
}

// Without `sql`, the text already held runs again, and without `on`, the connection already
// attached is used. A query whose text was lost fails here as well, before the driver is asked.
bool DbQuery::Execute(std::optional<std::string_view> sql, DbConnection* on, CursorMode wanted) {
    CloseResult();
    error = {};
    fieldCount = 0;
    rowsAffected = -1;
    if (sql) text = std::string(*sql);
    if (on) Attach(on, wanted);
    DBDriver* driver = connection && connection->IsConnected() ? connection->driver.get() : nullptr;
    if (!text || !driver) {
        error.text = "not connected";
        return false;
    }
    const DbOutcome outcome = driver->Run(connection->handle, *text, mode);
    result = outcome.result;
    fieldCount = outcome.fieldCount;
    rowsAffected = outcome.rowsAffected;
    if (outcome.code != 0) NoteDriverError(outcome.code);
    // The wording goes through DescribeDbError, so the addition follows the system's words when
    // the driver had none.
    if (outcome.code != 0 && outcome.mayHaveRun)
        error.text = DescribeDbError(error, driver, connection->handle).append(kMayStillRun);
    return outcome.code == 0;
}

// False both at the end of the rows and on a failure; only a failure touches the error.
bool DbQuery::NextRow() {
    row = {};
    if (!result) return false;
    const int32_t code = connection->driver->FetchRow(connection->handle, result, row);
    if (code != 0) NoteDriverError(code);
    return code == 0 && row.texts;
}

int64_t DbQuery::RowCount() {
    return result ? connection->driver->RowCount(result) : -1;
}

int64_t DbQuery::InsertId() {
    if (!connection || !connection->driver) return 0;
    return connection->driver->InsertId(connection->handle, result);
}

bool DbQuery::FieldInfo(uint32_t index, DbField& out) {
    if (!result) {
        NotePlainError(DbPlainError::kNoConnection);
        return false;
    }
    const int32_t code = connection->driver->FieldInfo(connection->handle, result, index, out);
    if (code != 0) NoteDriverError(code);
    return code == 0;
}

// Nothing stands for SQL NULL, for no current row and for an index out of range alike. The view
// points into the driver's row, so it ends with the next NextRow or CloseResult.
std::optional<std::string_view> DbQuery::Column(uint32_t index) const {
    if (!row.texts || index >= fieldCount || !row.texts[index]) return std::nullopt;
    return std::string_view(row.texts[index],
                            row.lengths ? row.lengths[index] : std::string_view(row.texts[index]).size());
}

void DbQuery::AddText(std::string_view piece) {
    if (!quoteMode) {
        text = text.value_or("").append(piece);
        return;
    }
    // A statement that has lost a piece must not run: like one that could not grow, it loses its text.
    const std::optional<std::string> quoted = connection ? connection->QuoteText(piece) : std::nullopt;
    if (!quoted) {
        text.reset();
        if (connection) error = connection->error;
        if (!connection) NotePlainError(DbPlainError::kNoConnection);
        return;
    }
    text = text.value_or("").append(*quoted);
}

void DbQuery::ClearText() {
    text.reset();
    quoteMode = false;
}

void DbQuery::CloseResult() {
    row = {};
    // A result exists only while a connection is attached, so the connection needs no check.
    if (result) connection->driver->FreeResult(std::exchange(result, nullptr));
}

void DbQuery::CopyFrom(const DbQuery& other) {
    if (&other == this) return;
    Detach();
    if (other.connection) Attach(other.connection.Get(), other.mode);
    // Quote mode has to be off before the text is added: pieces quoted in the other query would
    // otherwise be quoted a second time.
    ClearText();
    if (other.text) AddText(*other.text);
}

std::string DbQuery::ErrorText() {
    DBDriver* driver = connection ? connection->driver.get() : nullptr;
    return DescribeDbError(error, driver, connection ? connection->handle : nullptr);
}

// Attaching to the same connection again leaves an open result alone. The default mode means no
// wish, so an earlier choice stays.
void DbQuery::Attach(DbConnection* to, CursorMode wanted) {
    if (to != connection.Get()) {
        Detach();
        to->queries.push_back(this);
        connection = RefPtr<DbConnection>(to);
    }
    if (wanted != CursorMode::kDefault) mode = wanted;
}

void DbQuery::Detach() {
    // The result goes first, because freeing it takes the connection's driver.
    CloseResult();
    if (!connection) return;
    std::erase(connection->queries, this);
    connection = nullptr;
}

void DbQuery::NotePlainError(DbPlainError code) {
    error.plain = static_cast<int32_t>(code);
    error.text.clear();
}

// The words are fetched at once, since the library keeps them only for its latest call on the
// handle.
void DbQuery::NoteDriverError(int32_t code) {
    error.driver = code;
    error.text = connection && connection->driver ? connection->driver->ErrorText(code, connection->handle) : "";
}

}  // namespace orvak
