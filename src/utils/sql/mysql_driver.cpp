#include "utils/sql/mysql_driver.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/io/resolver.h"
#include "platform/io/sockets.h"
#include "utils/sql/identifier_fields.h"
#include "utils/sql/mysql_client.h"
#include "utils/strings/format.h"

namespace orvak {

/// A result and whether it can go back to its first row.
struct DbResult {
    MysqlResult* rows = nullptr;
    MysqlConnection* connection = nullptr;  ///< Whose socket the rows of a streamed result come through.
    bool canSeek = false;
    uint32_t fieldCount = 0;  ///< The library does not check the index of a field.
    WaitSpan statement;       ///< The statement's, which its streamed rows share.
};

namespace {

/// The library's numbers for column types.
enum class MysqlType : int {
    kDecimal = 0,
    kTiny = 1,
    kShort = 2,
    kLong = 3,
    kFloat = 4,
    kDouble = 5,
    kTimestamp = 7,
    kLongLong = 8,
    kInt24 = 9,
    kDate = 10,
    kTime = 11,
    kDateTime = 12,
    kYear = 13,
    kNewDate = 14,
    kEnum = 247,
    kSet = 248,
    kTinyBlob = 249,
    kMediumBlob = 250,
    kLongBlob = 251,
    kBlob = 252,
    kVarString = 253,
    kString = 254,
};

struct FieldTypeRow {
    MysqlType client;
    DbFieldType type;
};

constexpr FieldTypeRow kFieldTypes[] = {
    {MysqlType::kTiny, DbFieldType::kTiny},       {MysqlType::kYear, DbFieldType::kTiny},
    {MysqlType::kShort, DbFieldType::kShort},     {MysqlType::kInt24, DbFieldType::kMedium},
    {MysqlType::kLong, DbFieldType::kLong},       {MysqlType::kLongLong, DbFieldType::kLongLong},
    {MysqlType::kDecimal, DbFieldType::kDecimal}, {MysqlType::kFloat, DbFieldType::kFloat},
    {MysqlType::kDouble, DbFieldType::kDouble},   {MysqlType::kDate, DbFieldType::kDate},
    {MysqlType::kNewDate, DbFieldType::kDate},    {MysqlType::kDateTime, DbFieldType::kDateTime},
    {MysqlType::kTimestamp, DbFieldType::kTime},  {MysqlType::kTime, DbFieldType::kTime},
    {MysqlType::kEnum, DbFieldType::kText},       {MysqlType::kSet, DbFieldType::kText},
    {MysqlType::kVarString, DbFieldType::kText},  {MysqlType::kString, DbFieldType::kText},
    {MysqlType::kTinyBlob, DbFieldType::kBlob},   {MysqlType::kMediumBlob, DbFieldType::kBlob},
    {MysqlType::kLongBlob, DbFieldType::kBlob},   {MysqlType::kBlob, DbFieldType::kBlob},
};

/// The library's column flags, and ours.
constexpr struct {
    unsigned int client;
    DbFieldFlag flag;
} kFieldFlags[] = {
    {0x80, DbFieldFlag::kBinary},
    {0x1, DbFieldFlag::kNotNull},
    {0x2, DbFieldFlag::kPrimaryKey},
    {0x20, DbFieldFlag::kUnsigned},
};

/// The library's numbers for the few options that the driver sets: the first are the same in both libraries, the last
/// two only MariaDB's has.
enum class MysqlOption : int {
    kConnectTimeout = 0,
    kLocalInfile = 8,
    kProtocol = 9,
    kReadTimeout = 11,
    kWriteTimeout = 12,
    kNonBlocking = 6000,
    kAllowedLogins = 7026,
};

/// The ways of logging in that a connection may use when nobody may be asked: each answers from the password alone,
/// where others may load a module that asks on the terminal, or send the password as it is.
constexpr const char* kUnattendedLogins = "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password";
/// Those of any connection: all of the library's but the dialog, which asks on the process's terminal for whatever the
/// server likes, inside a call of the library that nothing can bound or cut short, and with the terminal of a program
/// that has one of its own to read, such as a client that runs the world.
constexpr const char* kLoginsWithoutTerminal =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password,mysql_clear_password,"
    "mysql_old_password,auth_gssapi_client,parsec";

/// The library's code for a server that asked for a way of logging in that the connection may not use.
constexpr int32_t kLoginNotAllowed = 5010;
/// The library's code for a connection lost while it waited for the answer to a statement, which the server may then
/// have been given whole.
constexpr int32_t kLostDuringQuery = 2013;

enum class MysqlProtocol : unsigned int {
    kTcp = 1,
    kSocket = 2,
};

constexpr int32_t kInvalid = static_cast<int32_t>(DbPlainError::kInvalid);
constexpr int32_t kNoMemory = static_cast<int32_t>(DbPlainError::kOutOfMemory);
constexpr int32_t kIncapable = static_cast<int32_t>(MysqlDriverCode::kCursorIncapable);
constexpr int32_t kSocketRefused = static_cast<int32_t>(MysqlDriverCode::kSocketRefused);
constexpr int32_t kLoginRefused = static_cast<int32_t>(MysqlDriverCode::kLoginRefused);
constexpr int32_t kHostNotFound = static_cast<int32_t>(MysqlDriverCode::kHostNotFound);
constexpr unsigned long kEscapeFailed = static_cast<unsigned long>(-1);

MysqlConnection* ConnectionOf(DbHandle* handle) {
    return reinterpret_cast<MysqlConnection*>(handle);
}

/// Null for nothing and for the empty text, which the library would take at its word.
const char* TextOrNull(const std::optional<std::string>& text) {
    return text && !text->empty() ? text->c_str() : nullptr;
}

DbFieldType TypeOf(int client) {
    const auto* row = std::ranges::find(kFieldTypes, static_cast<MysqlType>(client), &FieldTypeRow::client);
    return row == std::end(kFieldTypes) ? DbFieldType::kOther : row->type;
}

bool IsNumeric(DbFieldType type) {
    return type >= DbFieldType::kTiny && type <= DbFieldType::kDouble;
}

uint32_t FlagsOf(DbFieldType type, unsigned int client) {
    uint32_t flags = IsNumeric(type) ? static_cast<uint32_t>(DbFieldFlag::kNumeric) : 0;
    for (const auto& [bit, flag] : kFieldFlags) {
        if (client & bit) flags |= static_cast<uint32_t>(flag);
    }
    return flags;
}

/// The port is the field's leading number; a field that is not wholly a port names a socket instead.
struct ServerPlace {
    unsigned int port = 0;
    std::optional<std::string> socket;
};

ServerPlace PlaceOf(std::optional<std::string_view> field) {
    ServerPlace place;
    if (!field) return place;
    const auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), place.port);
    if (error != std::errc()) place.port = 0;
    if (end != field->data() + field->size() || place.port == 0) place.socket = std::string(*field);
    return place;
}

/// The library's own name for the server's socket on this machine, and addresses in numbers, need no name service.
bool NeedsLookUp(const std::optional<std::string>& host) {
    if (!host || host->empty() || *host == "localhost") return false;
    const bool isIpv6 = host->find(':') != std::string::npos;
    return !isIpv6 && !platform::ParseDottedHost(*host);
}

std::optional<std::string> Copy(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

bool SetOption(MysqlClient& client, MysqlConnection* connection, MysqlOption option, unsigned int value) {
    return client.mysql_options(connection, static_cast<int>(option), &value) == 0;
}

bool SetTextOption(MysqlClient& client, MysqlConnection* connection, MysqlOption option, const char* value) {
    return client.mysql_options(connection, static_cast<int>(option), value) == 0;
}

unsigned int SecondsOf(std::chrono::steady_clock::duration bound) {
    return static_cast<unsigned int>(std::chrono::ceil<std::chrono::seconds>(bound).count());
}

/// The library's own timeouts: the bounds of a library that has no stepped calls, and no longer than ours otherwise.
bool SetBounds(MysqlClient& client, MysqlConnection* connection, std::chrono::steady_clock::duration connect,
               std::chrono::steady_clock::duration statement) {
    return SetOption(client, connection, MysqlOption::kConnectTimeout, SecondsOf(connect)) &&
           SetOption(client, connection, MysqlOption::kReadTimeout, SecondsOf(statement)) &&
           SetOption(client, connection, MysqlOption::kWriteTimeout, SecondsOf(statement));
}

}  // namespace

std::vector<std::string> MySql_DBDriver::DefaultLibraries() {
    return {"libmariadb.so.3", "libmysqlclient.so.21"};
}

MySql_DBDriver::MySql_DBDriver(const std::vector<std::string>& libraries, DbBounds bounds)
    : client(LoadMysqlClient(libraries, loadFailure)), bounds(bounds) {}

MySql_DBDriver::~MySql_DBDriver() = default;

std::string MySql_DBDriver::ErrorText(int32_t code, DbHandle* handle) {
    if (!client) return loadFailure;
    if (!handle) return {};
    if (code == kIncapable) return "cursor incapable";
    if (code == kSocketRefused) return "that socket may not be used";
    if (code == kLoginRefused) return "the server asked for a way of logging in that may not be used here";
    if (code == kHostNotFound) return "the server's host was not found in time";
    return client->mysql_error(ConnectionOf(handle));
}

int32_t MySql_DBDriver::OpenHandle(std::string_view, CursorMode, DbHandle*& handle) {
    handle = nullptr;
    if (!client) return kIncapable;
    MysqlConnection* connection = client->mysql_init(nullptr);
    handle = reinterpret_cast<DbHandle*>(connection);
    if (!connection) return kNoMemory;
    // The library steps the calls only of a connection set up for it. Where that cannot be done, the driver steps
    // none, on any connection: a connection set up earlier takes whole calls as well.
    if (client->hasSteppedCalls &&
        client->mysql_options(connection, static_cast<int>(MysqlOption::kNonBlocking), nullptr) != 0) {
        client->hasSteppedCalls = false;
    }
    return 0;
}

int32_t MySql_DBDriver::Connect(DbHandle* handle, std::optional<std::string_view> rest, std::string_view user,
                                std::string_view password, CursorMode, std::string_view, const DbReach& reach) {
    if (!client || !handle) return kIncapable;
    if (!rest) return kInvalid;
    ServerLogin login;
    login.database = Copy(TakeIdentifierField(rest));
    login.host = Copy(TakeIdentifierField(rest));
    ServerPlace place = PlaceOf(TakeIdentifierField(rest));
    login.port = place.port;
    login.user = user;
    login.password = password;
    // The library then refuses a server that asks for a file of this machine, whatever the statement.
    login.localFiles = reach.localFiles;
    // A library that cannot be held to them might ask someone on the terminal for a server's sake. Only MariaDB's
    // has the dialog, and the calls that step; the other library has no way of logging in that asks.
    login.allowedLogins = reach.unattendedLogins ? kUnattendedLogins : kLoginsWithoutTerminal;
    login.loginsRequired = reach.unattendedLogins || client->hasSteppedCalls;
    if (reach.checkSocket) {
        if (place.socket && !(place.socket = reach.checkSocket(*place.socket))) return kSocketRefused;
        const MysqlProtocol protocol = place.socket ? MysqlProtocol::kSocket : MysqlProtocol::kTcp;
        login.protocol = static_cast<unsigned int>(protocol);
    }
    login.socket = std::move(place.socket);
    // The library would ask the name service itself, and wait on it for as long as that takes; the look-up and the
    // connection share the bound instead.
    const WaitSpan span = WaitSpan::StartingNow(bounds.connect);
    if (NeedsLookUp(login.host) && !(login.host = platform::ResolveNumericBy(*login.host, span.deadline))) {
        return kHostNotFound;
    }
    const int32_t code = LogIn(ConnectionOf(handle), login, span, bounds.statement);
    if (code == 0) logins[ConnectionOf(handle)] = std::move(login);
    return code;
}

int32_t MySql_DBDriver::CloseHandle(DbHandle* handle) {
    if (!client || !handle) return 0;
    logins.erase(ConnectionOf(handle));
    Close(ConnectionOf(handle));
    return 0;
}

DbOutcome MySql_DBDriver::Run(DbHandle* handle, std::string_view sql, CursorMode mode) {
    DbOutcome outcome;
    if (!client || !handle) {
        outcome.code = kIncapable;
        return outcome;
    }
    MysqlConnection* connection = ConnectionOf(handle);
    // The statement, its result and its rows share one bound from its start, however the server spreads them out.
    WaitSpan span = WaitSpan::StartingNow(bounds.statement);
    if (RealQuery(connection, std::string(sql).c_str(), span, true) != 0) {
        outcome.code = static_cast<int32_t>(client->mysql_errno(connection));
        outcome.mayHaveRun = outcome.code == kLostDuringQuery;
        // A library that waits by itself has let the statement go at its own timeout, and cannot hear whether the
        // server then stopped it; the server is asked all the same.
        if (outcome.mayHaveRun && !client->hasSteppedCalls) CancelStatement(connection);
        return outcome;
    }
    const bool stores = mode == CursorMode::kDefault || mode == CursorMode::kStored;
    const bool streams = mode == CursorMode::kStreamed;
    MysqlResult* rows = stores    ? StoreResult(connection, span)
                        : streams ? client->mysql_use_result(connection)
                                  : nullptr;
    outcome.fieldCount = client->mysql_field_count(connection);
    if (!rows && outcome.fieldCount == 0) {
        outcome.rowsAffected = static_cast<int64_t>(client->mysql_affected_rows(connection));
        outcome.code = static_cast<int32_t>(client->mysql_errno(connection));
        return outcome;
    }
    if (!rows) {
        // Rows that were asked for but never came are a failure. Rows that no mode takes are read and dropped, so
        // that the connection can go on.
        outcome.code = static_cast<int32_t>(client->mysql_errno(connection));
        if (!stores && !streams) {
            if (MysqlResult* unwanted = client->mysql_use_result(connection)) FreeRows(connection, unwanted, span);
            outcome.code = kIncapable;
        }
        if (outcome.code == 0) outcome.code = kIncapable;
        return outcome;
    }
    outcome.result = new DbResult{rows, connection, stores, outcome.fieldCount, span};
    return outcome;
}

int32_t MySql_DBDriver::FreeResult(DbResult* result) {
    if (!result) return 0;
    if (client) FreeRows(result->connection, result->rows, result->statement);
    delete result;
    return 0;
}

int32_t MySql_DBDriver::FetchRow(DbHandle* handle, DbResult* result, DbRow& row) {
    row = {};
    if (!client || !result) return kIncapable;
    row.texts = NextRow(result->connection, result->rows, result->statement);
    if (row.texts) {
        row.lengths = client->mysql_fetch_lengths(result->rows);
        return 0;
    }
    return handle ? static_cast<int32_t>(client->mysql_errno(ConnectionOf(handle))) : 0;
}

int32_t MySql_DBDriver::Rewind(DbHandle*, DbResult* result) {
    if (!client || !result || !result->canSeek) return kIncapable;
    client->mysql_data_seek(result->rows, 0);
    return 0;
}

int64_t MySql_DBDriver::RowCount(DbResult* result) {
    if (!client || !result) return -1;
    const auto count = static_cast<int64_t>(client->mysql_num_rows(result->rows));
    return count == 0 && !result->canSeek ? -1 : count;
}

int64_t MySql_DBDriver::InsertId(DbHandle* handle, DbResult*) {
    if (!client || !handle) return 0;
    return static_cast<int64_t>(client->mysql_insert_id(ConnectionOf(handle)));
}

size_t MySql_DBDriver::QuotedLength(DbHandle*, std::string_view text) {
    // The library may use two bytes for any one, whatever it holds, and it writes without a capacity: a count of the
    // bytes that it escapes would fall short in a connection whose character set makes it escape the first byte of a
    // broken multibyte sequence. So every length gets room for the worst case; then come two quotes and a NUL.
    return 2 * text.size() + 3;
}

int32_t MySql_DBDriver::Quote(DbHandle* handle, std::string_view text, std::span<char> out, size_t& written) {
    written = 0;
    if (!client || !handle) return kIncapable;
    if (out.size() < QuotedLength(handle, text)) return kInvalid;
    out[0] = '\'';
    const unsigned long escaped =
        client->mysql_real_escape_string(ConnectionOf(handle), out.data() + 1, text.data(), text.size());
    if (escaped == kEscapeFailed) return kInvalid;
    out[escaped + 1] = '\'';
    out[escaped + 2] = '\0';
    written = escaped + 2;
    return 0;
}

int32_t MySql_DBDriver::Reserved() {
    return kInvalid;
}

int32_t MySql_DBDriver::FormatTime(DbHandle*, std::time_t time, std::string& out) {
    std::tm local{};
    localtime_r(&time, &local);
    out = StrFormat("'%4d-%02d-%02d %02d:%02d:%02d'", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec);
    return 0;
}

int32_t MySql_DBDriver::FieldInfo(DbHandle* handle, DbResult* result, uint32_t index, DbField& out) {
    if (!client || !result || index >= result->fieldCount) return kIncapable;
    const MysqlField* field = client->mysql_fetch_field_direct(result->rows, index);
    if (!field) return handle ? static_cast<int32_t>(client->mysql_errno(ConnectionOf(handle))) : kIncapable;
    out.name = field->name ? field->name : "";
    out.table = field->table ? field->table : "";
    out.type = TypeOf(field->type);
    out.flags = FlagsOf(out.type, field->flags);
    out.length = field->length;
    out.maxLength = field->maxLength;
    return 0;
}

int32_t MySql_DBDriver::LogIn(MysqlConnection* connection, const ServerLogin& login, WaitSpan span,
                              std::chrono::steady_clock::duration statementBound) {
    if (!SetBounds(*client, connection, bounds.connect, statementBound)) return kIncapable;
    if (!login.localFiles && !SetOption(*client, connection, MysqlOption::kLocalInfile, 0)) return kIncapable;
    if (!SetTextOption(*client, connection, MysqlOption::kAllowedLogins, login.allowedLogins) && login.loginsRequired) {
        return kLoginRefused;
    }
    if (login.protocol && !SetOption(*client, connection, MysqlOption::kProtocol, *login.protocol)) return kIncapable;
    if (RealConnect(connection, TextOrNull(login.host), login.user.c_str(), login.password.c_str(),
                    TextOrNull(login.database), login.port, TextOrNull(login.socket), span)) {
        return 0;
    }
    const auto code = static_cast<int32_t>(client->mysql_errno(connection));
    if (code == kLoginNotAllowed) return kLoginRefused;
    return code != 0 ? code : kIncapable;
}

bool MySql_DBDriver::CancelStatement(MysqlConnection* connection) {
    const auto found = logins.find(connection);
    if (found == logins.end()) return false;
    const std::string kill = StrFormat("KILL QUERY %lu", client->mysql_thread_id(connection));
    DbHandle* handle = nullptr;
    if (OpenHandle("", CursorMode::kDefault, handle) != 0) return false;
    MysqlConnection* canceller = ConnectionOf(handle);
    // The login and the request share one bound, which is also the longest that the request may wait.
    WaitSpan span = WaitSpan::StartingNow(bounds.connect);
    const bool cancelled = LogIn(canceller, found->second, span, bounds.connect) == 0 &&
                           RealQuery(canceller, kill.c_str(), span, false) == 0;
    Close(canceller);
    return cancelled;
}

MysqlConnection* MySql_DBDriver::RealConnect(MysqlConnection* connection, const char* host, const char* user,
                                             const char* password, const char* database, unsigned int port,
                                             const char* socket, WaitSpan span) {
    if (!client->hasSteppedCalls) {
        return client->mysql_real_connect(connection, host, user, password, database, port, socket, 0);
    }
    MysqlConnection* connected = nullptr;
    const int status =
        client->mysql_real_connect_start(&connected, connection, host, user, password, database, port, socket, 0);
    FinishSteppedCall(*client, connection, status, span,
                      [&](int ready) { return client->mysql_real_connect_cont(&connected, connection, ready); });
    return connected;
}

int MySql_DBDriver::RealQuery(MysqlConnection* connection, const char* sql, WaitSpan& span, bool cancels) {
    if (!client->hasSteppedCalls) return client->mysql_query(connection, sql);
    int failure = 0;
    const int status = client->mysql_real_query_start(&failure, connection, sql, std::strlen(sql));
    // Once the server has stopped the statement, or carried it out after all, its answer says which.
    const GivingUp givingUp{[&] { return CancelStatement(connection); }, bounds.connect};
    FinishSteppedCall(
        *client, connection, status, span,
        [&](int ready) { return client->mysql_real_query_cont(&failure, connection, ready); },
        cancels ? &givingUp : nullptr);
    return failure;
}

MysqlResult* MySql_DBDriver::StoreResult(MysqlConnection* connection, WaitSpan span) {
    if (!client->hasSteppedCalls) return client->mysql_store_result(connection);
    MysqlResult* rows = nullptr;
    const int status = client->mysql_store_result_start(&rows, connection);
    FinishSteppedCall(*client, connection, status, span,
                      [&](int ready) { return client->mysql_store_result_cont(&rows, connection, ready); });
    return rows;
}

char** MySql_DBDriver::NextRow(MysqlConnection* connection, MysqlResult* rows, WaitSpan span) {
    if (!client->hasSteppedCalls) return client->mysql_fetch_row(rows);
    char** row = nullptr;
    const int status = client->mysql_fetch_row_start(&row, rows);
    FinishSteppedCall(*client, connection, status, span,
                      [&](int ready) { return client->mysql_fetch_row_cont(&row, rows, ready); });
    return row;
}

void MySql_DBDriver::FreeRows(MysqlConnection* connection, MysqlResult* rows, WaitSpan span) {
    // Rows that the server still sends are read to their end first.
    if (!client->hasSteppedCalls) return client->mysql_free_result(rows);
    const int status = client->mysql_free_result_start(rows);
    FinishSteppedCall(*client, connection, status, span,
                      [&](int ready) { return client->mysql_free_result_cont(rows, ready); });
}

void MySql_DBDriver::Close(MysqlConnection* connection) {
    // The library says goodbye to the server first, and frees the connection whether or not that went through.
    if (!client->hasSteppedCalls) return client->mysql_close(connection);
    const int status = client->mysql_close_start(connection);
    WaitSpan span = WaitSpan::StartingNow(bounds.connect);
    FinishSteppedCall(*client, connection, status, span,
                      [&](int ready) { return client->mysql_close_cont(connection, ready); });
}

std::shared_ptr<DBDriver> CreateDriver(std::string_view name) {
    if (name != "mysql") return nullptr;
    // Made once and never unloaded: the library keeps state of its own for the life of the process.
    static const auto* const shared = new std::shared_ptr<DBDriver>(std::make_shared<MySql_DBDriver>());
    return *shared;
}

}  // namespace orvak
