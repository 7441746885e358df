#pragma once

#include <cstdint>

#include "server/model/values/owned_value.h"

namespace orvak::server {

/// Numbered as the DATABASE_* constants of the language. Any other does nothing.
enum class DatabaseOperation : uint8_t {
    kOpen = 0,
    kClose = 1,
    kErrorCode = 2,
    kErrorText = 3,
    kClear = 4,
    kAdd = 5,
    kExecute = 8,
    kNextRow = 9,
    kAbort = 10,
    kReset = 11,
    kRowsAffected = 12,
    kColumnNames = 16,
    kColumnValue = 17,
    kRowList = 18,
};

/// The built-in behind the procs of `/database` and `/database/query`.
OwnedValue DatabaseQueryBuiltin(Value object, DatabaseOperation operation, Value argument);

}  // namespace orvak::server
