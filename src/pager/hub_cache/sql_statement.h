#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace orvak::pager {

/// The type of a column in the current row.
enum class SqlColumnType : uint8_t { kInteger = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5 };

/// A query on the cache's shared connection, finalized when it goes. One that cannot be prepared, also for want of a
/// connection, yields no rows.
class SqlStatement {
public:
    explicit SqlStatement(const std::string& sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool IsPrepared() const { return statement != nullptr; }
    /// Moves to the next row; false at the end or on an error.
    bool Step();

    int ColumnCount() const;
    SqlColumnType ColumnType(int column) const;
    bool IsNull(int column) const { return ColumnType(column) == SqlColumnType::kNull; }
    int64_t ColumnInt64(int column) const;
    /// The low 32 bits.
    uint32_t ColumnULong(int column) const { return static_cast<uint32_t>(ColumnInt64(column)); }
    double ColumnDouble(int column) const;
    /// Lasts until the next step.
    std::string_view ColumnText(int column) const;

private:
    sqlite3_stmt* statement = nullptr;
    bool finished = false;  ///< SQLite would run a statement again if stepped past its end.
};

}  // namespace orvak::pager
