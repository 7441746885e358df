#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What the connection layer asks of a client library for an SQL server. A driver speaks in codes: 0 for success,
// anything else a number of its own, which only it can put into words.

namespace orvak {

/// A driver's connection and its result sets, which only the driver looks into.
struct DbHandle;
struct DbResult;

/// What the layer's own failures are recorded as, in the system's numbering.
enum class DbPlainError : int32_t {
    kNone = 0,
    kNoConnection = 5,  ///< No connection, handle or result.
    kOutOfMemory = 12,  ///< Also: nowhere to put the answer.
    kInvalid = 22,      ///< No identifier, an unknown driver, an unused operation.
};

/// How a query takes its rows.
enum class CursorMode : int32_t {
    kDefault = 0,
    kStored = 1,    ///< All at once: the count is known and the rows can be read again.
    kStreamed = 2,  ///< One by one from the server: the count is known only at the end.
};

/// One row as the driver hands it out: good until the next row is fetched or the result is freed.
struct DbRow {
    char** texts = nullptr;                  ///< Null for SQL NULL.
    const unsigned long* lengths = nullptr;  ///< In bytes, for texts that may hold NULs.
};

/// The kind of a column, whatever the server calls it.
enum class DbFieldType : int32_t {
    kOther = 0,
    kTiny = 1,
    kShort = 2,
    kMedium = 3,
    kLong = 4,
    kLongLong = 5,
    kDecimal = 6,
    kFloat = 7,
    kDouble = 8,
    kDate = 9,
    kDateTime = 10,
    kTime = 12,
    kText = 13,
    kBlob = 14,
};

enum class DbFieldFlag : uint32_t {
    kNumeric = 0x1,
    kBinary = 0x2,
    kNotNull = 0x4,
    kPrimaryKey = 0x8,
    kUnsigned = 0x10,
};

/// What a column of a result is.
struct DbField {
    std::string name;
    std::string table;
    DbFieldType type = DbFieldType::kOther;
    uint32_t flags = 0;  ///< `DbFieldFlag` bits.
    uint64_t length = 0;
    uint64_t maxLength = 0;
};

/// What a connection may reach of this machine besides the server that it names. By default, all that the client
/// library allows.
struct DbReach {
    /// The server may ask for a file of this machine, and is sent it.
    bool localFiles = true;
    /// Logs in only in ways that ask nobody anything and send no password as it is: a server that asks for another
    /// is refused, and so is every server where the library cannot be held to them. No connection logs in a way that
    /// asks on the terminal.
    bool unattendedLogins = false;
    /// Checks a socket that an identifier names, and gives the path to use, or nothing to refuse it; it may also throw,
    /// and then no handle is left open. Where it is set, a connection that names no socket goes over TCP, never
    /// through the socket that the library would pick by itself.
    std::function<std::optional<std::string>(std::string_view socket)> checkSocket;
};

/// What running a statement gives.
struct DbOutcome {
    int32_t code = 0;
    DbResult* result = nullptr;  ///< The caller frees it through the driver.
    uint32_t fieldCount = 0;
    int64_t rowsAffected = -1;  ///< -1 unless a statement without a result set ran.
    /// The statement failed, but not surely: the server was given it and may still carry it out.
    bool mayHaveRun = false;
};

/// A client library behind one interface. World thread only; the library is the process's.
class DBDriver {
public:
    virtual ~DBDriver() = default;

    /// The driver's words for its own code, about that handle, which may be null.
    virtual std::string ErrorText(int32_t code, DbHandle* handle) = 0;
    virtual int32_t OpenHandle(std::string_view service, CursorMode mode, DbHandle*& handle) = 0;
    /// `rest` is what follows the driver's name in the identifier.
    virtual int32_t Connect(DbHandle* handle, std::optional<std::string_view> rest, std::string_view user,
                            std::string_view password, CursorMode mode, std::string_view service,
                            const DbReach& reach) = 0;
    virtual int32_t CloseHandle(DbHandle* handle) = 0;
    virtual DbOutcome Run(DbHandle* handle, std::string_view sql, CursorMode mode) = 0;
    virtual int32_t FreeResult(DbResult* result) = 0;
    /// A row with no texts when there are none left.
    virtual int32_t FetchRow(DbHandle* handle, DbResult* result, DbRow& row) = 0;
    virtual int32_t Rewind(DbHandle* handle, DbResult* result) = 0;
    /// -1 when it is not known yet.
    virtual int64_t RowCount(DbResult* result) = 0;
    virtual int64_t InsertId(DbHandle* handle, DbResult* result) = 0;
    /// Room for the quoted text and a NUL after it.
    virtual size_t QuotedLength(DbHandle* handle, std::string_view text) = 0;
    /// Writes the text as an SQL literal, with a NUL after it, and gives its length.
    virtual int32_t Quote(DbHandle* handle, std::string_view text, std::span<char> out, size_t& written) = 0;
    /// Kept free for a driver that needs one more operation: none does.
    virtual int32_t Reserved() = 0;
    /// A moment as an SQL literal.
    virtual int32_t FormatTime(DbHandle* handle, std::time_t time, std::string& out) = 0;
    virtual int32_t FieldInfo(DbHandle* handle, DbResult* result, uint32_t index, DbField& out) = 0;
};

/// The one driver of that name, shared by all its connections; null for a name that none has.
std::shared_ptr<DBDriver> CreateDriver(std::string_view name);

}  // namespace orvak
