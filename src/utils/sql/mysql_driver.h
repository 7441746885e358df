#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "utils/sql/db_driver.h"
#include "utils/sql/mysql_waits.h"

namespace orvak {

struct MysqlClient;
struct MysqlConnection;
struct MysqlResult;

/// The driver's own code, beside those of the client library.
enum class MysqlDriverCode : int32_t {
    kCursorIncapable = 1,  ///< No library, or a result that cannot do what was asked.
    kSocketRefused = 2,    ///< The identifier names a socket that the connection may not use.
    kLoginRefused = 3,     ///< The server asks to log in a way that the connection may not use.
    kHostNotFound = 4,     ///< The name service knew no address for the host, or did not answer within the bound.
};

/// The driver for MySQL and MariaDB servers, over whichever client library the system has. Without one it still
/// exists: it opens no handle, and says why.
class MySql_DBDriver final : public DBDriver {
public:
    /// Tried in order.
    static std::vector<std::string> DefaultLibraries();

    explicit MySql_DBDriver(const std::vector<std::string>& libraries = DefaultLibraries(), DbBounds bounds = {});
    ~MySql_DBDriver() override;

    bool IsLoaded() const { return client != nullptr; }

    std::string ErrorText(int32_t code, DbHandle* handle) override;
    int32_t OpenHandle(std::string_view service, CursorMode mode, DbHandle*& handle) override;
    int32_t Connect(DbHandle* handle, std::optional<std::string_view> rest, std::string_view user,
                    std::string_view password, CursorMode mode, std::string_view service,
                    const DbReach& reach) override;
    int32_t CloseHandle(DbHandle* handle) override;
    DbOutcome Run(DbHandle* handle, std::string_view sql, CursorMode mode) override;
    int32_t FreeResult(DbResult* result) override;
    int32_t FetchRow(DbHandle* handle, DbResult* result, DbRow& row) override;
    int32_t Rewind(DbHandle* handle, DbResult* result) override;
    int64_t RowCount(DbResult* result) override;
    int64_t InsertId(DbHandle* handle, DbResult* result) override;
    size_t QuotedLength(DbHandle* handle, std::string_view text) override;
    int32_t Quote(DbHandle* handle, std::string_view text, std::span<char> out, size_t& written) override;
    int32_t Reserved() override;
    int32_t FormatTime(DbHandle* handle, std::time_t time, std::string& out) override;
    int32_t FieldInfo(DbHandle* handle, DbResult* result, uint32_t index, DbField& out) override;

private:
    /// Where a connection went and how it logged in, so that another can follow it there.
    struct ServerLogin {
        std::optional<std::string> host;  ///< In numbers, once looked up.
        std::string user;
        std::string password;
        std::optional<std::string> database;
        unsigned int port = 0;
        std::optional<std::string> socket;  ///< As checked.
        bool localFiles = true;
        const char* allowedLogins = nullptr;
        bool loginsRequired = false;  ///< Refused where the library cannot be held to them.
        std::optional<unsigned int> protocol;
    };

    /// Sets the connection up as the login says and logs in, within the span; 0 or the failure's code.
    int32_t LogIn(MysqlConnection* connection, const ServerLogin& login, WaitSpan span,
                  std::chrono::steady_clock::duration statementBound);
    /// Asks the server, on a connection of its own made within the connect bound, to stop the statement that this
    /// connection is running; true once the server has taken that.
    bool CancelStatement(MysqlConnection* connection);

    // The library's calls that wait on the server, each within the span it is given: those of one statement share the
    // statement's.
    MysqlConnection* RealConnect(MysqlConnection* connection, const char* host, const char* user, const char* password,
                                 const char* database, unsigned int port, const char* socket, WaitSpan span);
    /// A query given up at its bound is cancelled first, when `cancels`, and the span then ends later.
    int RealQuery(MysqlConnection* connection, const char* sql, WaitSpan& span, bool cancels);
    MysqlResult* StoreResult(MysqlConnection* connection, WaitSpan span);
    char** NextRow(MysqlConnection* connection, MysqlResult* rows, WaitSpan span);
    void FreeRows(MysqlConnection* connection, MysqlResult* rows, WaitSpan span);
    void Close(MysqlConnection* connection);

    std::string loadFailure;  ///< Before the client, which fills it in.
    std::unique_ptr<MysqlClient> client;
    DbBounds bounds;
    std::unordered_map<const MysqlConnection*, ServerLogin> logins;  ///< Of the connections that are open.
};

}  // namespace orvak
