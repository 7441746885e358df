#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace orvak::test {

/// A database server of the test's own: made afresh in a temporary folder, listening on a free loopback port, and
/// stopped again with the object. It holds one empty database that one user may use.
class MariaDbServer {
public:
    static constexpr const char* kDatabase = "shop";
    static constexpr const char* kUser = "orvak";
    static constexpr const char* kPassword = "secret";

    MariaDbServer() = default;
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    /// Why it could not start, or nothing once it is ready for connections.
    std::optional<std::string> Start();

    /// Stops the server's process where it stands, as a machine that no longer answers, and lets it go on again.
    /// True once every thread of the server has stopped.
    bool Pause();
    void Resume();

    /// "dbi:mysql:shop:127.0.0.1:<port>".
    std::string Identifier() const;
    uint16_t Port() const { return port; }
    std::string SocketPath() const { return folder.Path("server.sock"); }

private:
    std::optional<std::string> Install();
    std::optional<std::string> Launch(const std::string& program);
    std::string LogTail() const;

    TempFolder folder;
    uint16_t port = 0;
    pid_t process = -1;
    bool paused = false;
};

/// Tests against a real server. Without the server's programs a test fails under CI, and is skipped elsewhere.
class MariaDbTest : public testing::Test {
protected:
    void SetUp() override;

    MariaDbServer server;
};

}  // namespace orvak::test
