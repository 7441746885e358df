#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/ref_counted.h"
#include "utils/sql/db_driver.h"

// Connections to SQL servers, and the queries that run on them. Nothing here throws or raises: a failure gives false,
// -1 or nothing, and is kept, with its words, until the next operation clears it. World thread only.

namespace orvak {

/// The last failure of a connection or a query: the layer's own number or the driver's, and the words for it.
struct DbError {
    int32_t plain = 0;
    int32_t driver = 0;
    std::string text;

    bool IsSet() const { return plain != 0 || driver != 0 || !text.empty(); }
};

class DbQuery;

/// A connection, opened from an identifier "dbi:<driver>:<what the driver reads>". Each query attached to it holds a
/// reference, so it lives as long as the last of its holders.
class DbConnection : public RefCounted<DbConnection> {
public:
    DbConnection() = default;
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    /// Gives up the connection that it had first. With the identifier "dbi:mysql:shop:dbhost:3306" it reaches the
    /// database shop on that host and port.
    bool Connect(std::optional<std::string_view> identifier, std::string_view user, std::string_view password,
                 CursorMode mode, std::string_view service, const DbReach& reach = {});
    /// The results of its queries go first, since they belong to the handle.
    bool Disconnect();
    bool IsConnected() const { return handle != nullptr; }
    void Release() { DecRef(); }

    /// Room for the quoted text and a NUL; nothing quotes as the bare word NULL.
    size_t QuotedLength(std::optional<std::string_view> text) const;
    /// Writes the text as an SQL literal, NUL after it, and tells how long the literal is.
    bool Quote(std::optional<std::string_view> text, std::span<char> out, size_t& written);
    /// The literal of a text, or nothing after a failure.
    std::optional<std::string> QuoteText(std::optional<std::string_view> text);

    std::string ErrorText();
    CursorMode DefaultMode() const { return defaultMode; }

private:
    friend class DbQuery;

    void NoteDriverError(int32_t code);

    std::shared_ptr<DBDriver> driver;
    DbHandle* handle = nullptr;
    CursorMode defaultMode = CursorMode::kDefault;
    std::vector<DbQuery*> queries;
    DbError error;
};

/// The text of a statement, built up piece by piece, and the rows that running it gave. It is attached to one
/// connection at a time.
class DbQuery {
public:
    DbQuery() = default;
    ~DbQuery();
    DbQuery(const DbQuery&) = delete;
    DbQuery& operator=(const DbQuery&) = delete;

    /// Either may be missing: the query then keeps its text, or its connection. Afterwards the rows stand before the
    /// first.
    bool Execute(std::optional<std::string_view> sql, DbConnection* connection, CursorMode mode);
    bool NextRow();

    /// Of the last statement that had a result: -1 while not known.
    int64_t RowCount();
    /// Of the last statement that had none: -1 after one that had.
    int64_t RowsAffected() const { return rowsAffected; }
    int64_t InsertId();

    uint32_t FieldCount() const { return fieldCount; }
    bool FieldInfo(uint32_t index, DbField& out);
    /// Of the row that `NextRow` fetched; nothing for SQL NULL and for a column that it has not.
    std::optional<std::string_view> Column(uint32_t index) const;

    /// In quote mode the text goes in as a literal.
    void AddText(std::string_view text);
    void ClearText();
    void SetQuoteMode(bool quotes) { quoteMode = quotes; }
    const std::optional<std::string>& Text() const { return text; }

    void CloseResult();
    /// Takes the other's text and connection.
    void CopyFrom(const DbQuery& other);

    std::string ErrorText();
    DbConnection* Connection() const { return connection.Get(); }
    CursorMode Mode() const { return mode; }

    /// Leaves the connection that it had for this one. A mode other than the default becomes the query's.
    void Attach(DbConnection* to, CursorMode wanted);

private:
    friend class DbConnection;

    void Detach();
    void NotePlainError(DbPlainError code);
    void NoteDriverError(int32_t code);

    std::optional<std::string> text;
    CursorMode mode = CursorMode::kDefault;
    RefPtr<DbConnection> connection;
    DbResult* result = nullptr;
    int64_t rowsAffected = -1;
    uint32_t fieldCount = 0;
    DbRow row;
    DbError error;
    bool quoteMode = false;
};

}  // namespace orvak
