#pragma once

#include <chrono>
#include <functional>

#include "utils/sql/db_bounds.h"
#include "utils/sql/mysql_client.h"

// The waits of the client library, which knows nothing of the process ending: a stepped call is driven from here,
// and ends at its bound or soon after a request to stop. Without stepped calls the library's own timeouts give the
// same bounds, but a request to stop does not cut them short.

namespace orvak {

/// Takes a stepped call that the library has begun (`status` is what the start gave) to its end: it waits for what
/// the library asks, and hands that to `resume`, which gives the next status. Once the bound has passed, or the
/// grace after a request to stop, it tells the library that its time has run out, and the library fails the call.
void FinishSteppedCall(const MysqlClient& client, const MysqlConnection* connection, int status,
                       std::chrono::steady_clock::duration bound, const std::function<int(int ready)>& resume);

}  // namespace orvak
