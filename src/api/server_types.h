#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/flags.h"

// What passes between `ZalkServer` and its front end.

namespace orvak {

struct ServerLaunch {
    std::string worldFile;  ///< ".qxb" may be left off.
    std::string port;
    std::vector<std::string> options;
    /// The options from `trustedBegin` up to `trustedEnd` are the operator's own. Only they can widen a world's rights.
    size_t trustedBegin = 0;
    size_t trustedEnd = 0;
    /// When given, the world file's executor line must carry exactly these.
    std::optional<std::string> executorOptions;
    bool profile = false;
};

enum class WorldVisibilityEnum : uint32_t { kInvisible = 0, kPublic = 1, kPrivate = 2, kNeverRequested = 3 };

enum class ServerSafetyLevel : int32_t {
    kNotSet = -1,
    kTrusted = 0,    ///< Any file, command or library.
    kSafe = 1,       ///< The files in its own folder.
    kUltrasafe = 2,  ///< No files.
};

enum class ServerStatus : uint8_t { kConstructed = 0, kStarting = 1, kRunning = 2, kClosing = 3, kEnded = 4 };

enum class HostingFlag : uint16_t {
    kRestricted = 0x1,  ///< Only invited guests and the host's friends get in.
    kWorldSetting = 0x2,
    kWebClient = 0x10,
};

using HostingFlags = Flags<HostingFlag>;

/// What `UserEvent_SIO` reports. Its text is a key name, unless said otherwise.
enum class UserEvent : int32_t {
    kLoggedOut = 0,
    kLoggingIn = 1,
    kRebooting = 2,  ///< No text.
    kLoggedIn = 3,
    kBanned = 4,
    kBanListChanged = 6,  ///< No text.
    kNotInvited = 8,
    kFriend = 9,
    kFriendsListChanged = 10,  ///< No text.
    kLocalUser = 16,
    kAddressKnown = 19,  ///< This and those below give an address.
    kWorldLinkClosed = 32,
    kWorldLinkOpened = 33,
    kWorldLinkDropped = 36,
};

enum class LibraryAccess : int32_t { kStopLoading = -1, kAskForEach = 0, kGranted = 1 };

enum class PermissionAnswer : int32_t { kUnanswered = -1, kRefused = 0, kGranted = 1 };
using PermissionCallback = std::function<void(PermissionAnswer)>;

struct CommandStatus {
    bool finished = true;
    std::optional<uint32_t> exitCode;
};

/// A request for scores or medals.
struct HubExchange {
    int32_t requestId = 0;
    std::string_view hubPath;
    std::string_view password;
    uint8_t action = 0;
    std::string_view key;
    std::string_view data;
};

/// What one proc has cost, in seconds.
struct ProfileInfo {
    std::string_view path;
    float selfTime = 0;
    float totalTime = 0;
    float realTime = 0;
    float overtime = 0;
    uint32_t calls = 0;
};

/// One connection, open or closed. Times are seconds since 1970.
struct NetworkProfileInfo {
    std::string address;
    std::string key;
    std::string connection;    ///< What kind of program it is, as the world's `client.connection` names it.
    uint32_t computerId = 0;   ///< 0 when the program gave none.
    uint32_t connections = 1;  ///< How many connections of this key from this address the record counts.
    uint32_t connectTime = 0;
    uint32_t disconnectTime = 0;  ///< 0 while connected.
    uint32_t bytesReceived = 0;
    uint32_t bytesReceivedInflated = 0;    ///< Compressed messages, once unpacked.
    uint32_t bytesReceivedCompressed = 0;  ///< The same as they arrived.
    uint32_t bytesSent = 0;
    uint32_t bytesSentInflated = 0;    ///< Compressed messages, before they were packed.
    uint32_t bytesSentCompressed = 0;  ///< The same as they went.
};

}  // namespace orvak
