#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/hub/messages/hub_messages.h"
#include "net/links/net_msg.h"

namespace orvak::test {

/// A player's account at the stand-in hub.
struct HubAccount {
    std::string name;
    std::string password;  ///< Plain; logins send it in the form of `passwordLevel`.
    int32_t userId = 1;
    uint8_t level = 0;           ///< The key's level, which the hello answer confirms.
    uint32_t passwordLevel = 2;  ///< The form in which the hub wants the password.
    std::string keyBlock;        ///< Handed out by a login and by a key request: "BEGIN KEY name\n...END KEY\n".
    std::vector<std::string> friends;
};

/// A key as the hub issues it to an account: locked with the account's password, in the digest form. The result is the
/// account's `keyBlock`. A `dayStamp` is the day that the key runs out, 0 for never.
std::string KeyBlockFor(const HubAccount& account, uint16_t dayStamp = 0);

/// Points the hub links of this process at a loopback port, through the shared settings: the host of the default
/// address and the known addresses.
void PointHubSettingsAt(uint16_t port);

/// A request as the hub read it, unscrambled.
struct SeenRequest {
    HubMsg type;
    int32_t userId;  ///< Of the link's session; -1 before a login.
    NetMsg message;
};

/// A page waiting for its recipient.
struct StandInPage {
    std::string from;
    std::string to;
    std::string text;
};

/// A game archive that the hub hands out for install requests: the hub's information text (a "url" there sends the
/// link elsewhere), the version text, and the bytes, which a redirect has none of.
struct StandInArchive {
    std::string info;
    std::string version;
    std::optional<std::string> bytes;
};

/// A hub on a free loopback port of this process, speaking the hub protocol to the hub links of the tests: it greets
/// each connection with its hello, settles the link key, answers logins, key requests and the hello of a logged-in
/// link from its accounts, keeps friends and pages, and answers the other requests from what the test has set. It runs
/// on the main event loop, so a test turns it with `PumpUntil`.
///
/// Replies follow the protocol: a reply to the head of the queue is message 67 with a status and a text; logins, key
/// requests, connection tests and web ids have their own messages. A request that the hub knows no answer for gets
/// status 0 and "Not served here.".
class StandInHub {
public:
    StandInHub();
    ~StandInHub();
    StandInHub(const StandInHub&) = delete;
    StandInHub& operator=(const StandInHub&) = delete;

    uint16_t Port() const;
    /// Points the hub links of this process here, through the shared settings: the host of the default address and
    /// the known addresses.
    void PointSettingsHere() const;

    // Accounts and keys.

    void AddAccount(HubAccount account);
    /// The next hello of the account's session fails, until the link answers with the new password, in the form of
    /// `level` when one is given.
    void ChangePassword(std::string_view name, std::string_view password, std::optional<uint32_t> level = {});
    const HubAccount* FindAccount(std::string_view name) const;
    /// The session key under which a logged-in link scrambles its hello: the hash of the password in its hub form.
    static uint32_t SessionKeyFor(std::string_view password, uint32_t level);

    // What the hub answers.

    /// A fixed answer for every request of a type, in place of the hub's own.
    void SetReply(HubMsg type, int8_t status, std::string text);
    /// Leaves the requests of a type unanswered, as a hub that has stalled.
    void Withhold(HubMsg type) { withheld.push_back(type); }
    /// Answers the requests of a type that were withheld, in the order in which they came, and the later ones at once.
    void Release(HubMsg type);
    /// The records that requests for hub information (one path) and their refresh (every record) return.
    void SetHubRecord(std::string_view hubPath, std::string record);
    /// The hub's data time in its hello: a link whose cache is older asks for a refresh.
    void SetHubDataTime(uint32_t time) { hubDataTime = time; }
    void SetNews(std::string text, uint32_t time);
    /// Scores kept by game and key, read and written by data exchanges: mode 0 reads, 1 writes, 2 lists a game's.
    std::optional<std::string> Score(std::string_view hubPath, std::string_view key) const;
    void SetScore(std::string_view hubPath, std::string_view key, std::string data);
    /// Medals by game and key; the medal actions query (0), award (1) and clear (2).
    void AwardMedal(std::string_view hubPath, std::string_view key, std::string medal);
    bool HasMedal(std::string_view hubPath, std::string_view key, std::string_view medal) const;
    /// The certificate that login-certificate requests return.
    void SetCertificate(std::string text) { certificate = std::move(text); }
    /// A certificate that the hub vouches for, and the answer it gives for it: a key name, perhaps followed by ";" and
    /// parameters. A program's certificate (72) is its number in decimal; a web page's (74) answers with parameters.
    /// Any other certificate is refused with "Certification denied.".
    void AddCertificate(std::string certificate, std::string answer) {
        certificates[std::move(certificate)] = std::move(answer);
    }
    /// Guests from elsewhere are let in, except from a machine refused here by its computer id: the text is the
    /// refusal, which may be "Banned by host;" and another key of the user's.
    void RefuseGuest(std::string computerId, std::string text) {
        refusedGuests[std::move(computerId)] = std::move(text);
    }
    /// What a listed world last reported of itself (170), and the interval that short statuses (174) are answered
    /// with. Listing answers name the address under which the hub sees the world.
    struct Listed {
        uint32_t runId = 0;
        uint8_t visibility = 0;
        bool listed = false;
        uint32_t port = 0;
        std::string name;
        std::string status;
        std::string hub;
        uint32_t players = 0;
        uint8_t generation = 0;
        std::string hostKey;
        uint32_t guests = 0;
    };
    const std::optional<Listed>& ListedWorld() const { return listedWorld; }
    void SetStatusInterval(uint8_t seconds) { statusInterval = seconds; }
    static constexpr std::string_view kSeenAddress = "192.0.2.7";
    /// What searches (233) and detail requests (234) of the hub's listing return.
    void SetListing(std::string text) { SetReply(HubMsg::kHubSearch, hub_status::kOk, std::move(text)); }
    void SetDetail(std::string text) { SetReply(HubMsg::kHubDetail, hub_status::kOk, std::move(text)); }
    /// Served when a link asks for the file of that CRC; any other is answered as having no data.
    void AddArchive(uint32_t crc, StandInArchive archive) { archives[crc] = std::move(archive); }

    // Pages.

    /// Delivered at once to a recipient who is connected, else on the recipient's next page poll.
    void SendPage(StandInPage page);
    const std::vector<StandInPage>& SentPages() const { return sentPages; }

    // Links.

    /// Sends a raw message on every link of a session (any session for `userId` -1), scrambled for links when
    /// `scrambled`.
    void SendToSession(int32_t userId, NetMsg message, bool scrambled);
    /// Closes every link at once.
    void DropLinks();
    size_t LinkCount() const;
    /// Each request in the order in which it came.
    const std::vector<SeenRequest>& Requests() const { return requests; }
    size_t CountRequests(HubMsg type) const;

private:
    class Link;
    class Listener;
    friend class Link;

    void HandleRequest(Link& link, NetMsg& message);
    void AcceptHello(Link& link, NetMsg& message);
    void AnswerLogin(Link& link, const NetMsg& message);
    void DeliverPages(Link& link);
    void ServeArchive(Link& link, uint32_t crc, uint32_t pid);
    std::pair<int8_t, std::string> Answer(Link& link, HubMsg type, const NetMsg& message);
    HubAccount* AccountById(int32_t userId);
    HubAccount* AccountByName(std::string_view name);

    std::unique_ptr<Listener> port;
    std::vector<HubAccount> accounts;
    std::map<uint16_t, std::pair<int8_t, std::string>> fixedReplies;
    std::vector<HubMsg> withheld;
    struct HeldRequest;
    std::vector<HeldRequest> heldRequests;
    std::map<std::string, std::string> hubRecords;
    std::map<std::pair<std::string, std::string>, std::string> scores;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> medals;
    std::string certificate;
    std::map<std::string, std::string> certificates;
    std::map<std::string, std::string> refusedGuests;
    std::optional<Listed> listedWorld;
    uint8_t statusInterval = 30;
    std::map<uint32_t, StandInArchive> archives;
    std::string news;
    uint32_t newsTime = 0;
    uint32_t hubDataTime = 0;
    std::vector<StandInPage> waitingPages;
    std::vector<StandInPage> sentPages;
    std::vector<SeenRequest> requests;
};

}  // namespace orvak::test
