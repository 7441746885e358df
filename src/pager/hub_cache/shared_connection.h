#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace orvak::pager {

/// Told how far a long fill has come: a message and a fraction from 0 to 1.
using HubCacheIdleCallback = std::function<void(std::string_view message, double fraction)>;

/// What every `LocalDB` of the process shares: the one connection to the cache, who holds it, the open transaction
/// and the progress callback. Each holder reaches the connection through here, never through a copy of its own, so
/// closing it leaves no holder with a stale one. One thread at a time.
struct SharedConnection {
    sqlite3* connection = nullptr;
    /// The holders of the connection that is open now.
    int32_t holders = 0;
    /// Counts the connections opened, so that a holder of one that has since been closed is known.
    uint32_t generation = 0;
    bool inTransaction = false;
    /// A statement of the open transaction met a failing disk or file. The transaction has been rolled back, and no
    /// statement runs until its holder ends it, so that it stores all that it was given or nothing.
    bool transactionFailed = false;
    HubCacheIdleCallback idleCallback;
    std::optional<std::string> idleMessage;
};

SharedConnection& TheSharedConnection();

/// SQLite's result of running a statement that returns no rows; an error without a connection, or in a transaction
/// that has failed. Its message is dropped.
int ExecuteSql(const std::string& sql);

/// Takes note of a statement's result: one that says the disk or the file failed fails the open transaction.
void NoteSqlResult(int result);

/// Ends the open transaction: commits it, unless it has failed. True when it was committed.
bool FinishTransaction();

inline constexpr int kSqlOk = 0;
inline constexpr int kSqlConstraintFailed = 19;

}  // namespace orvak::pager
