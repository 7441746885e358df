#pragma once

#include <chrono>
#include <functional>

#include "utils/sql/db_bounds.h"
#include "utils/sql/mysql_client.h"

// The waits of the client library, which knows nothing of the process ending: a stepped call is driven from here,
// and ends at its bound or soon after a request to stop. Without stepped calls the library's own timeouts give the
// same bounds, but a request to stop does not cut them short.

namespace orvak {

/// The time that a call, or the calls of one statement together, may take: a statement's every call, its rows'
/// included, ends by the bound from the statement's start.
struct WaitSpan {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point deadline;

    static WaitSpan StartingNow(std::chrono::steady_clock::duration bound) {
        const auto now = std::chrono::steady_clock::now();
        return {now, now + bound};
    }
};

/// What a statement's wait does once its span has run out, before the library is told: `cancel` asks the server to
/// stop the statement, and gives true once the server has taken the request. The wait then goes on for the server's
/// answer, which tells whether the statement was carried out, for `answerBound` more.
struct GivingUp {
    std::function<bool()> cancel;
    std::chrono::steady_clock::duration answerBound{};
};

/// Takes a stepped call that the library has begun (`status` is what the start gave) to its end: it waits for what
/// the library asks, and hands that to `resume`, which gives the next status. Once the span's deadline has passed, or
/// the moment by which a wait ends once the process is ending (`StopAwareDeadline`), it gives up: with `givingUp` it
/// first tries that once, and a cancel that the server took moves the span's deadline on. Then it tells the library
/// that its time has run out, and the library fails the call.
void FinishSteppedCall(const MysqlClient& client, const MysqlConnection* connection, int status, WaitSpan& span,
                       const std::function<int(int ready)>& resume, const GivingUp* givingUp = nullptr);

}  // namespace orvak
