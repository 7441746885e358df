#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io/descriptor.h"

namespace orvak::test {

/// The far end of a connection to a server in the test's own process. Whatever waits turns the event loop meanwhile,
/// and gives false when it has waited in vain.
class StreamPeer {
public:
    /// To that port on loopback. Any source address but 127.0.0.1 counts as another machine.
    explicit StreamPeer(uint32_t port, const char* sourceAddress = "127.0.0.1");
    /// From a socket that `user` holds, as that user's program makes it. Only a process with the right to act as any
    /// user can make one for another.
    StreamPeer(uint32_t port, const char* sourceAddress, uid_t user);

    /// Stops early when the other end has gone.
    void Write(std::string_view bytes);
    void Type(std::string_view line) { Write(std::string(line) + "\r\n"); }
    void EndOutput();
    void Close() { stream = {}; }

    /// Waits for the text, and forgets all that has come up to its end.
    [[nodiscard]] bool Await(std::string_view text);
    [[nodiscard]] bool AwaitBytes(size_t count);
    [[nodiscard]] bool AwaitEnd();

    /// What has come and has not been forgotten.
    std::string received;

protected:
    StreamPeer() = default;

    platform::Descriptor stream;

    /// Takes what has come, without waiting.
    void Receive();

private:
    bool hasEnded = false;
};

/// A terminal that has pressed enter, which is what logs it in.
class TerminalPeer : public StreamPeer {
public:
    explicit TerminalPeer(uint32_t port, const char* sourceAddress = "127.0.0.1") : StreamPeer(port, sourceAddress) {
        Type("");
    }
};

/// The system's `telnet` program, connected to that port: writing is its keyboard, and what is received its screen.
class TelnetProgram : public StreamPeer {
public:
    explicit TelnetProgram(uint32_t port);
    ~TelnetProgram();

private:
    int processId = 0;
};

}  // namespace orvak::test
