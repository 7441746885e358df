/*
 * Plays the client side of a TCP connection to a server that shares the test's event loop. Sends
 * and receives are non-blocking, and between tries RunLoopUntil turns the loop so that the server
 * can do its part. Receive gathers bytes in `received` and notes the end of the stream; the Await
 * methods call it on each turn and judge by those two. TelnetProgram puts a socket pair in place
 * of the TCP socket, so the same methods drive a child process.
 */
#include "support/stream_peer.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "support/test_server.h"

namespace orvak::test {
namespace {

void Require(bool succeeded, const char* what) {
    if (!succeeded) throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_in Endpoint(const char* address, uint32_t port) {
    return {.sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(port)), .sin_addr = {inet_addr(address)}};
}

}  // namespace

StreamPeer::StreamPeer(uint32_t port, const char* sourceAddress) : StreamPeer(port, sourceAddress, geteuid()) {}

StreamPeer::StreamPeer(uint32_t port, const char* sourceAddress, uid_t user) {
    // A socket belongs to the user whose rights its thread used to make it.
    const auto before = static_cast<uid_t>(setfsuid(user));
    stream = platform::Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    setfsuid(before);
    const sockaddr_in source = Endpoint(sourceAddress, 0);
    const sockaddr_in server = Endpoint("127.0.0.1", port);
    const int on = 1;
    setsockopt(stream.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Require(bind(stream.Get(), reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0, "bind");
    Require(connect(stream.Get(), reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0, "connect");
}

void StreamPeer::Write(std::string_view bytes) {
    (void)RunLoopUntil([&] {
        const ssize_t sent = send(stream.Get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        // A full send buffer gives EAGAIN, and the wait goes on while the server drains it. Other
        // errors end the wait with the rest unsent.
        if (sent < 0) return errno != EAGAIN;
        bytes.remove_prefix(static_cast<size_t>(sent));
        return bytes.empty();
    });
}

void StreamPeer::EndOutput() {
    shutdown(stream.Get(), SHUT_WR);
}

void StreamPeer::Receive() {
    char bytes[65536];
    ssize_t count = 0;
    while ((count = recv(stream.Get(), bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
        received.append(bytes, static_cast<size_t>(count));
    }
    // Zero means that the peer has ended its output. errno counts only after a negative result,
    // where EAGAIN just says that nothing more has come yet.
    if (count == 0 || errno != EAGAIN) hasEnded = true;
}

bool StreamPeer::Await(std::string_view text) {
    size_t start = std::string::npos;
    (void)RunLoopUntil([&] {
        Receive();
        start = received.find(text);
        return start != std::string::npos || hasEnded;
    });
    // With "abcde" received, the text "cd" is found at 2, so four characters go and "e" stays for
    // the next call.
    if (start != std::string::npos) received.erase(0, start + text.size());
    return start != std::string::npos;
}

bool StreamPeer::AwaitBytes(size_t count) {
    (void)RunLoopUntil([&] {
        Receive();
        return received.size() >= count || hasEnded;
    });
    return received.size() >= count;
}

bool StreamPeer::AwaitEnd() {
    return RunLoopUntil([&] {
        Receive();
        return hasEnded;
    });
}

TelnetProgram::TelnetProgram(uint32_t port) {
    int ends[2];
    Require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair");
    stream = platform::Descriptor(ends[0]);
    const platform::Descriptor programsEnd(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // dup2 leaves close-on-exec off on the copies, so the program keeps these three while both
        // original ends close as it starts.
        posix_spawn_file_actions_adddup2(&actions, programsEnd.Get(), standard);
    }
    std::string words[] = {"telnet", "127.0.0.1", std::to_string(port)};
    char* const command[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    // posix_spawnp returns its error instead of setting errno, so the result is put there for
    // Require to report.
    errno = posix_spawnp(&processId, command[0], &actions, nullptr, command, environ);
    const bool hasStarted = errno == 0;
    posix_spawn_file_actions_destroy(&actions);
    Require(hasStarted, "telnet");
}

TelnetProgram::~TelnetProgram() {
    kill(processId, SIGKILL);
    waitpid(processId, nullptr, 0);
}

}  // namespace orvak::test
