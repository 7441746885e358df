#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/links/socket_lib.h"
#include "support/shell.h"

namespace orvak::test {

/// Turns the main event loop until `condition` holds. False when it still does not after a generous time.
[[nodiscard]] bool PumpUntil(const std::function<bool()>& condition);
/// Turns it until nothing is left to do at once, and no port has a connection still to take.
void PumpUntilIdle();
/// Runs a command that talks to this process.
ShellResult RunShellWhilePumping(const std::string& command);

/// The far end of a connection, in the test's own hands. Its waits turn the event loop.
class WirePeer {
public:
    /// Connects to this machine, from the given one of its addresses.
    explicit WirePeer(uint16_t port, const char* from = kLocalHostAddress);
    /// Connects from a socket that another user of this machine owns. Only a process with the right to act as any
    /// user can.
    static WirePeer OfUser(uint16_t port, uid_t user);
    /// Waits for a connection.
    static WirePeer AcceptFrom(SocketId listener);
    ~WirePeer();
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;

    /// Gives up when the connection breaks.
    void Send(std::string_view bytes);
    /// Lets the other end see each byte on its own.
    void Trickle(std::string_view bytes);
    void EndOutput();
    void Reset();

    /// These give all that has come since the last call.
    std::string Receive(size_t atLeast);
    std::string ReceiveUntil(std::string_view mark);
    std::string ReceiveToEnd();
    bool HasEnded();

private:
    WirePeer(int fd, std::nullptr_t);
    std::string ReceiveWhen(const std::function<bool()>& enough);

    int fd;
    std::string received;
    bool ended = false;
};

}  // namespace orvak::test
