#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "net/links/socket_log.h"
#include "platform/io/sockets.h"
#include "utils/bytes/byte_reader.h"
#include "utils/containers/flags.h"

namespace orvak {

namespace platform {
class EventLoop;
struct Readiness;
}  // namespace platform

using platform::SocketAddress;

/// A descriptor, or below `kNoSocket` a loopback number: one end of a pair of links within the process.
using SocketId = int32_t;
inline constexpr SocketId kNoSocket = -1;
constexpr bool IsLoopbackSocket(SocketId socket) {
    return socket < kNoSocket;
}

using LookupId = int32_t;
inline constexpr LookupId kNoLookup = -1;

inline constexpr char kLocalHostAddress[] = "127.0.0.1";

enum class SocketEvent : uint8_t {
    kRead = 1,
    kWrite = 2,
    kAccept = 4,
    kConnect = 8,
    kClose = 16,  ///< The connection is gone and its input has been read. Given once, whatever the mode.
};
/// What happened, or as a mode what is of interest.
using SocketEvents = Flags<SocketEvent>;

/// The sockets and name look-ups of the library, served by the event loop. It belongs to the loop's thread.
///
/// A callback may do anything, to its own socket too. It is called for as long as what it asked for holds.
class SocketLib {
public:
    /// A real socket gets one event to a call; a loopback socket gets its whole mode.
    using SocketCallback = std::function<void(SocketId, SocketEvents)>;
    using LookupCallback = std::function<void(std::optional<SocketAddress>)>;
    /// Gets `kNoSocket` on failure.
    using ConnectCallback = std::function<void(SocketId)>;
    /// Gets what is being waited for, or null.
    using StatusCallback = std::function<void(const char* text)>;

    static constexpr int32_t kNothingRead = -1;
    static constexpr std::chrono::microseconds kNoTimeLimit{-1};

    /// On the main event loop. Built on first use and never destroyed.
    static SocketLib& Instance();

    explicit SocketLib(platform::EventLoop& loop);
    ~SocketLib();
    SocketLib(const SocketLib&) = delete;
    SocketLib& operator=(const SocketLib&) = delete;

    void Init(StatusCallback callback) { statusCallback = std::move(callback); }
    /// Forgets every registration and look-up without calling anybody, and closes the log.
    void Free();

    // Registration. An `owner` only serves to find its registrations again.

    /// An empty mode unregisters a real socket. `name` counts the first time only; it is shown while connecting.
    void RegisterSocketCallback(SocketId socket, SocketEvents mode, std::string_view name, SocketCallback callback,
                                const void* owner = nullptr);
    void UnregisterSocketCallback(SocketId socket);
    /// Also drops the owner's look-ups and connection attempts, without calling back.
    void UnregisterSocketCallbackByData(const void* owner);
    SocketEvents SocketCallbackMode(SocketId socket) const;

    // Opening and closing.

    /// Gives `kNoLookup` when it has called back already.
    LookupId GetSocketAddress(std::string_view host, std::string_view port, LookupCallback callback,
                              const void* owner = nullptr);
    /// These report what they cancel as failed: one look-up, the oldest one, and every connection attempt.
    void CancelNSLookup(LookupId lookup);
    void Event_cancel_nslookup();
    void Event_cancel_connect();

    /// Gives `kNoSocket` when it has called back already. Closing the socket abandons the attempt silently.
    SocketId OpenClientSocket(const SocketAddress& address, std::string_view name, ConnectCallback callback,
                              const void* owner = nullptr, platform::Source source = platform::Source::kWorldsLoopback);
    /// Writes the port in use back. Listens on every interface unless `address` is a numeric one.
    SocketId OpenServerSocket(uint16_t& port, std::string_view address = {});
    /// A process that is out of descriptors has `makeRoom` close one, as `platform::Accept` says.
    SocketId AcceptClientSocket(SocketId listener, std::string* peerAddress = nullptr,
                                const std::function<bool()>& makeRoom = {});
    SocketId OpenLoopbackSocket();

    void CloseSocket(SocketId socket) { Dispose(socket, Disposal::kClose); }
    /// Resets the connection.
    void KillSocket(SocketId socket) { Dispose(socket, Disposal::kReset); }
    void SocketSendEOF(SocketId socket);
    /// Whether the peer has yet to acknowledge some of what the socket was given, or the end of its output.
    bool HasUndeliveredOutput(SocketId socket) const;

    // Data and options.

    /// The number of bytes, 0 once the peer has ended its output, or `kNothingRead`. Small reads are cheap: input is
    /// read ahead, and stays with the socket when that changes hands.
    int32_t ReadSocket(SocketId socket, std::span<uint8_t> buffer);
    /// How many of `wanted` bytes that a link holds already, such as what a compressed block inflated to, it may
    /// read in the present turn. They count against the same share of the turn as bytes read from the system; when
    /// the share is spent, the socket is announced as readable again in a later turn.
    size_t TakeReadBudget(SocketId socket, size_t wanted);
    /// What a message takes of the share of a turn: one message, or all that the link has left of its own for the
    /// turn, for a message whose handling is a player's command.
    enum class MessageCost : uint8_t { kOne, kRestOfTurn };
    /// Whether a link may begin another message in the present turn, taking its cost when it may. A message costs its
    /// handling however few bytes it has. In the events of its socket a link has `kMessagesPerTurn` of its own at most
    /// in a turn, and all links together `kMessagesPerTurnInAll`; when either is spent, the socket waits behind those
    /// that were refused before it, and is announced as readable in its turn. Outside them, where a route takes up
    /// held input on a timer of its own, the route bounds itself, and nothing is counted.
    bool TakeMessageBudget(SocketId socket, MessageCost cost = MessageCost::kOne);
    static constexpr size_t kMessagesPerTurn = 256;
    static constexpr size_t kMessagesPerTurnInAll = 4096;
    /// The most that a socket reads from the system in a turn.
    static constexpr size_t kBytesPerTurn = 256 * 1024;
    /// The number of bytes taken, 0 when there is no room; nothing when the connection is broken.
    [[nodiscard]] std::optional<size_t> WriteSocket(SocketId socket, ByteView bytes);
    void SetSocketBlocking(SocketId socket, bool blocking);
    void SetSocketBuffering(SocketId socket, bool buffered);
    /// As `platform::SetUnsentLimit`. Nothing for a loopback socket.
    void SetSocketUnsentLimit(SocketId socket, std::optional<size_t> bytes);
    /// The system's number for the last failure.
    static int GetLastError();

    /// The address of this end. Like the next, empty when it is not known.
    std::string GetSocketIPAddress(SocketId socket) const;
    /// What was set, or else what the machine's name resolves to, which may take a while.
    std::string ReturnMyIPAddress() const;
    void SetMyIPAddress(std::string_view address) { ownAddress = address; }
    void GetMyIPAddress(const std::function<void(const std::string&)>& callback) const {
        callback(ReturnMyIPAddress());
    }

    // Waiting.

    /// Serves loopback sockets until they are idle. The event loop does so by itself.
    void ProcessLoopbacks();
    /// Runs the event loop for that long. With `waitForConnection` the time does not run out while there is no
    /// connection to serve. Without a time limit it returns once something has happened.
    void WaitForSocketIO(std::chrono::microseconds timeout, bool waitForConnection = false);
    /// Ends the wait after the present turn.
    void CancelSocketIO() { waitCancelled = true; }
    /// Whether the event loop is handling the events of a turn, after which it runs what `AtTurnEnd` was given.
    bool IsInTurn() const;
    void AtTurnEnd(std::function<void()> task);

    // Status and log.

    void ReportStatus();
    [[gnu::format(printf, 2, 3)]] void LogPrintf(const char* format, ...);
    /// An empty path closes the log file. Another is ignored while a file is open.
    void SetLogging(std::string_view path);

private:
    enum class Disposal { kNone, kClose, kReset };
    struct Entry;
    struct Lookup;
    struct TurnShare;
    /// What a socket that reads may take in one call.
    struct Part {
        size_t messages;
        size_t bytes;
    };

    std::shared_ptr<Entry> Find(SocketId socket) const;
    const std::shared_ptr<Entry>& FindOrAdd(SocketId socket);
    void Dispose(SocketId socket, Disposal disposal);
    void UpdateWatch(Entry& entry);
    void Event_io(SocketId socket, platform::Readiness readiness);
    void Deliver(Entry& entry, platform::Readiness readiness);
    void EndDispatch(Entry& entry);
    void ScheduleReadAhead(Entry& entry);
    void ScheduleLoopbacks();

    // The share of a turn (turn_share.cpp).
    TurnShare& ShareOfThisTurn();
    std::optional<Part> PartForReading(Entry& entry);
    void StartReading(Entry& entry, Part part);
    /// False when the socket may not have them, and waits for a later turn.
    bool TakeMessages(Entry& entry, size_t count);
    void TakeBytes(Entry& entry, size_t count);
    void WaitForShare(Entry& entry);
    void ScheduleShareServing();
    void ServeThoseWaitingForShare();
    bool RunLoopbackPass();
    bool HasConnections() const;
    void Post(std::function<void()> task);
    void FinishLookup(LookupId id, std::optional<uint32_t> host);
    void FinishConnect(SocketId socket, const ConnectCallback& callback);

    platform::EventLoop& loop;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  ///< Lets posted work see that this object is gone.

    std::unordered_map<SocketId, std::shared_ptr<Entry>> sockets;
    std::map<SocketId, std::shared_ptr<Entry>, std::greater<>> loopbacks;  ///< Oldest first.
    SocketId nextLoopback = kNoSocket - 1;
    bool loopbacksScheduled = false;
    std::unique_ptr<TurnShare> share;

    std::map<LookupId, std::unique_ptr<Lookup>> lookups;  ///< Oldest first.
    LookupId nextLookup = 1;
    std::map<SocketId, std::string> connecting;  ///< With their names.

    StatusCallback statusCallback;
    std::string ownAddress;
    SocklibLogInfo log;
    bool waitCancelled = false;
};

}  // namespace orvak
