#include "utils/sql/db_error_text.h"

#include <cstring>

namespace orvak {

std::string DescribeDbError(DbError& error, DBDriver* driver, DbHandle* handle) {
    if (!error.text.empty()) return error.text;
    if (error.driver != 0 && driver) error.text = driver->ErrorText(error.driver, handle);
    // A code that the driver has no words for is one of the system's.
    const int32_t number = error.driver != 0 ? error.driver : error.plain;
    if (error.text.empty() && number != 0) error.text = std::strerror(number);
    return error.text;
}

}  // namespace orvak
