#pragma once

#include "utils/sql/db_connection.h"

namespace orvak {

/// The words for the error, found once and then kept with it: those it came with, else the driver's for its code,
/// else the system's for the number.
std::string DescribeDbError(DbError& error, DBDriver* driver, DbHandle* handle);

}  // namespace orvak
