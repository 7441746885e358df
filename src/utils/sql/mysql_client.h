#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/processes/shared_library.h"

// The few calls of a MySQL-compatible client library that the driver makes, declared here by hand: the library is
// looked for when the first connection is made, and a server runs on without it.

namespace orvak {

struct MysqlConnection;
struct MysqlResult;

/// A column as the library describes it: the layout that its 64-bit builds have used since protocol 4.1.
struct MysqlField {
    char* name;
    char* orgName;
    char* table;
    char* orgTable;
    char* db;
    char* catalog;
    char* def;
    unsigned long length;
    unsigned long maxLength;
    unsigned int nameLength;
    unsigned int orgNameLength;
    unsigned int tableLength;
    unsigned int orgTableLength;
    unsigned int dbLength;
    unsigned int catalogLength;
    unsigned int defLength;
    unsigned int flags;
    unsigned int decimals;
    unsigned int charsetNumber;
    int type;
    void* extension;
};

// name, result, parameters
#define ORVAK_MYSQL_CALLS(X)                                                                                         \
    X(mysql_affected_rows, uint64_t, (MysqlConnection*))                                                             \
    X(mysql_close, void, (MysqlConnection*))                                                                         \
    X(mysql_errno, unsigned int, (MysqlConnection*))                                                                 \
    X(mysql_error, const char*, (MysqlConnection*))                                                                  \
    X(mysql_fetch_lengths, unsigned long*, (MysqlResult*))                                                           \
    X(mysql_fetch_row, char**, (MysqlResult*))                                                                       \
    X(mysql_field_count, unsigned int, (MysqlConnection*))                                                           \
    X(mysql_free_result, void, (MysqlResult*))                                                                       \
    X(mysql_init, MysqlConnection*, (MysqlConnection*))                                                              \
    X(mysql_query, int, (MysqlConnection*, const char*))                                                             \
    X(mysql_real_connect, MysqlConnection*,                                                                          \
      (MysqlConnection*, const char* host, const char* user, const char* password, const char* database,             \
       unsigned int port, const char* socket, unsigned long flags))                                                  \
    X(mysql_store_result, MysqlResult*, (MysqlConnection*))                                                          \
    X(mysql_use_result, MysqlResult*, (MysqlConnection*))                                                            \
    X(mysql_num_rows, uint64_t, (MysqlResult*))                                                                      \
    X(mysql_real_escape_string, unsigned long, (MysqlConnection*, char* to, const char* from, unsigned long length)) \
    X(mysql_fetch_field_direct, MysqlField*, (MysqlResult*, unsigned int index))                                     \
    X(mysql_insert_id, uint64_t, (MysqlConnection*))                                                                 \
    X(mysql_data_seek, void, (MysqlResult*, uint64_t row))                                                           \
    X(mysql_get_client_info, const char*, ())                                                                        \
    X(mysql_thread_id, unsigned long, (MysqlConnection*))                                                            \
    X(mysql_options, int, (MysqlConnection*, int option, const void* argument))

// The calls that start the work of one above without waiting for the server, and go on with it when the socket is
// ready: each gives what the library waits for next (`MysqlWait` bits), or 0 once the call has ended and its result is
// in place. Not every library has them.
#define ORVAK_MYSQL_STEPPED_CALLS(X)                                                                  \
    X(mysql_real_connect_start, int,                                                                  \
      (MysqlConnection**, MysqlConnection*, const char* host, const char* user, const char* password, \
       const char* database, unsigned int port, const char* socket, unsigned long flags))             \
    X(mysql_real_connect_cont, int, (MysqlConnection**, MysqlConnection*, int ready))                 \
    X(mysql_real_query_start, int, (int*, MysqlConnection*, const char* text, unsigned long length))  \
    X(mysql_real_query_cont, int, (int*, MysqlConnection*, int ready))                                \
    X(mysql_store_result_start, int, (MysqlResult**, MysqlConnection*))                               \
    X(mysql_store_result_cont, int, (MysqlResult**, MysqlConnection*, int ready))                     \
    X(mysql_fetch_row_start, int, (char***, MysqlResult*))                                            \
    X(mysql_fetch_row_cont, int, (char***, MysqlResult*, int ready))                                  \
    X(mysql_free_result_start, int, (MysqlResult*))                                                   \
    X(mysql_free_result_cont, int, (MysqlResult*, int ready))                                         \
    X(mysql_close_start, int, (MysqlConnection*))                                                     \
    X(mysql_close_cont, int, (MysqlConnection*, int ready))                                           \
    X(mysql_get_socket, int, (const MysqlConnection*))                                                \
    X(mysql_get_timeout_value_ms, unsigned int, (const MysqlConnection*))

/// What a stepped call waits for.
enum class MysqlWait : int {
    kRead = 1,
    kWrite = 2,
    kExcept = 4,
    kTimeout = 8,  ///< Also the answer that tells the library its time has run out.
};

/// The library and its calls. All of the first are there, or it counts as not loaded; the stepped calls are there
/// all together, or none is used.
struct MysqlClient {
#define ORVAK_MYSQL_POINTER(name, result, parameters) result(*name) parameters = nullptr;
    ORVAK_MYSQL_CALLS(ORVAK_MYSQL_POINTER)
    ORVAK_MYSQL_STEPPED_CALLS(ORVAK_MYSQL_POINTER)
#undef ORVAK_MYSQL_POINTER

    bool hasSteppedCalls = false;

    platform::SharedLibrary library;
};

/// The first of the libraries that loads with every call. Null after a failure, which `failure` then tells.
std::unique_ptr<MysqlClient> LoadMysqlClient(std::span<const std::string> libraryNames, std::string& failure);

}  // namespace orvak
