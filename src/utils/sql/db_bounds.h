#pragma once

#include <chrono>

// How long the world's thread may wait on a database, whichever it is: a wait that passes its bound fails, as the
// server or the engine reports it, and the world goes on.

namespace orvak {

/// For opening a connection to a server, logging in included, and for closing one.
inline constexpr std::chrono::seconds kDbConnectBound{5};
/// For each statement, and for each fetch of a row that the server sends one by one.
inline constexpr std::chrono::seconds kDbStatementBound{30};

/// The bounds of one driver.
struct DbBounds {
    std::chrono::steady_clock::duration connect = kDbConnectBound;
    std::chrono::steady_clock::duration statement = kDbStatementBound;
};

}  // namespace orvak
