#pragma once

#include <cstdint>

// The messages between a hub link and the hub. Several numbers name a request going up and a different message coming
// down; such pairs have two names.

namespace orvak {

enum class HubMsg : uint16_t {
    kAccessDenied = 0,
    kPing = 22,
    kWorldQuery = 28,
    kKeyLevelChanged = 43,  ///< From the hub or a pager listener: the key's level moved.
    kHello = 66,
    kReply = 67,  ///< The generic answer to the head of the queue.
    kUserCheck = 72,
    kCertificateCheck = 74,
    kPagerUnreachable = 75,
    kHubNotice = 82,
    kKeyCreated = 83,
    kComputerId = 88,
    kPagerRegistration = 94,
    kHubMessage = 95,
    kWorldStatus = 96,
    kHubInfoRefresh = 117,
    kHelloAnswer = 123,    ///< Down: the hub's answer to the link's hello.
    kVersionReport = 123,  ///< Up: the library's version, sent while nobody is logged in.
    kRequestKey = 127,
    kLogin = 136,
    kSendPages = 142,
    kHubInfo = 147,
    kInstallArchive = 148,
    kLiveUpdate = 149,
    kFriendListChange = 150,
    kStatusInterval = 162,
    kNews = 163,
    kNewsTimes = 164,
    kLiveGames = 165,
    kGameListChange = 166,
    kWorldListing = 170,
    kCloseWorld = 171,
    kWorldListingFull = 174,
    kAdStatus = 186,
    kUserLeft = 184,
    kHubQuery = 188,
    kConnectionTest = 191,
    kWebIdLogin = 192,
    kWaitingListChange = 193,
    kHubInfoExchange = 195,
    kMedalAction = 197,
    kVersionQuery = 217,
    kPagerSession = 218,
    kVersionQueryAlso = 219,
    kLoginCertificate = 230,
    kGuestCheck = 232,
    kHubSearch = 233,
    kHubDetail = 234,
    kPagePoll = 235,
    kPagerAction = 236,    ///< Up: a pager action. Down: pages.
    kSessionNotice = 237,  ///< Queued by a session of its own; a shutdown drops it while it is unsent.
    kAnonymous = 238,
};

/// What the version answer and the hello carry about this program.
inline constexpr uint32_t kHubPlatformCode = 1;
inline constexpr uint16_t kVersionAnswerMajor = 2;
inline constexpr uint16_t kVersionAnswerMinor = 1;

/// The status that a request's answer is handed with: above 0 success. The hub's own replies carry a byte, which may
/// hold other values above 0 that some requests tell apart, so callbacks take the status as a number.
namespace hub_status {
enum Status : int8_t {
    kDenied = -2,       ///< The hub refused the link access.
    kCancelled = -1,    ///< No answer comes: the request was cancelled before it was sent.
    kUnreachable = -1,  ///< No answer comes: the hub could not be reached.
    kRefused = 0,
    kOk = 1,
    kCached = 2,    ///< Answered from the settings, without asking the hub.
    kRedirect = 3,  ///< An install archive that lives elsewhere.
};
}  // namespace hub_status

/// Bit 0 of the flags of `kAccessDenied`: the link must shut down.
inline constexpr uint8_t kAccessDeniedShutDown = 0x01;

/// The operations of the list-change requests.
enum class FriendListOp : uint8_t { kAddFriend = 0, kRemoveFriend = 1, kAddFoe = 2, kRemoveFoe = 3 };
enum class ListOp : uint8_t { kAdd = 0, kRemove = 1 };

/// The actions of `kPagerAction` that the link treats apart.
enum class PagerActionKind : uint8_t {
    kPoll = 1,
    kListNamed = 2,
    kListNamedAlso = 3,
    kListNumbered = 4,
    kListNumberedAlso = 5,
    kPolicy = 255,
};

/// The kinds of page batches in message `kPagerAction` coming down. Only this one carries pages.
inline constexpr uint8_t kPagesKind = 1;

}  // namespace orvak
