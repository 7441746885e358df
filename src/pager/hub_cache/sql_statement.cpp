#include "pager/hub_cache/sql_statement.h"

#include <sqlite3.h>

#include "pager/hub_cache/shared_connection.h"

namespace orvak::pager {

static_assert(static_cast<int>(SqlColumnType::kInteger) == SQLITE_INTEGER &&
              static_cast<int>(SqlColumnType::kFloat) == SQLITE_FLOAT &&
              static_cast<int>(SqlColumnType::kText) == SQLITE_TEXT &&
              static_cast<int>(SqlColumnType::kBlob) == SQLITE_BLOB &&
              static_cast<int>(SqlColumnType::kNull) == SQLITE_NULL);

SqlStatement::SqlStatement(const std::string& sql) {
    const SharedConnection& shared = TheSharedConnection();
    if (!shared.connection || shared.transactionFailed ||
        sqlite3_prepare_v2(shared.connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(statement);
}

bool SqlStatement::Step() {
    if (!statement || finished) return false;
    const int result = sqlite3_step(statement);
    NoteSqlResult(result);
    finished = result != SQLITE_ROW;
    return !finished;
}

int SqlStatement::ColumnCount() const {
    return statement ? sqlite3_column_count(statement) : 0;
}

SqlColumnType SqlStatement::ColumnType(int column) const {
    if (column >= ColumnCount()) return SqlColumnType::kNull;
    return static_cast<SqlColumnType>(sqlite3_column_type(statement, column));
}

int64_t SqlStatement::ColumnInt64(int column) const {
    return column < ColumnCount() ? sqlite3_column_int64(statement, column) : 0;
}

double SqlStatement::ColumnDouble(int column) const {
    return column < ColumnCount() ? sqlite3_column_double(statement, column) : 0.0;
}

std::string_view SqlStatement::ColumnText(int column) const {
    if (column >= ColumnCount()) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view{};
}

}  // namespace orvak::pager
