/*
 * Plays the hub for a test, answering from accounts, scores, medals, certificates and records that
 * the test or earlier requests put in place. The Listener gives each connection a Link, and a Link
 * passes its messages to HandleRequest, which unscrambles them under that link's key, records them
 * and answers by a handler of their own or through Answer. AcceptHello ties a link to an account
 * and moves its key on, so both ends must change keys at the same point. Pages wait in one shared
 * list until a link of the recipient's account can take them.
 */
#include "support/stand_in_hub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "net/hub/hub_settings.h"
#include "net/hub/messages/from_hub.h"
#include "net/hub/messages/to_hub.h"
#include "net/keys/key_data.h"
#include "net/keys/passwords.h"
#include "net/links/server_socket.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/checksums.h"
#include "utils/files/locations.h"
#include "utils/numbers/random.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

constexpr uint32_t kStandInHubVersion = 2;
/// The bytes at the end of a link's hello: the identifier's length, the platform, the user and the version.
constexpr size_t kHelloTail = 16;
constexpr char kNotServed[] = "Not served here.";

uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

NetMsg Reply(int8_t status, std::string_view text) {
    return EncodeHubMessage(from_hub::Reply{status, text});
}

}  // namespace

std::string KeyBlockFor(const HubAccount& account, uint16_t dayStamp) {
    KeyData key;
    key.dayStamp = dayStamp;
    key.passwordLevel = PwordCryptLevel::kDigest;
    key.keyId = static_cast<uint32_t>(account.userId);
    // The same value that AcceptHello unscrambles a hello with. It is worked out once, so a block
    // made before a change of password still holds the old one.
    key.passwordHash = StandInHub::SessionKeyFor(account.password, account.passwordLevel);
    key.SetSection(1, "section one");
    key.SetBody(AsBytes("identity"));
    key.SetPassword(account.password, PwordCryptLevel::kPlain);
    return "BEGIN KEY " + account.name + "\n" + key.Encode() + "\nEND KEY\n";
}

/// The hub's end of one connection.
class StandInHub::Link : public ClientSocket {
public:
    explicit Link(StandInHub* hub) : hub(hub) {}

    void HandleMsg(NetMsg& message) override {
        // A link can outlive its hub if something else holds a reference. The Listener's
        // destructor clears the pointer, and what comes after that is dropped.
        if (hub) hub->HandleRequest(*this, message);
    }
    // Called on the Listener's `maker`. The reference in `made` keeps each new link alive as long
    // as the maker, even after it closes, so raw pointers from OpenLinks stay good that long.
    ClientSocket* CreateLink(LinkIndex, ServerSocket&) override { return made.emplace_back(new Link(hub)).Get(); }

    // Takes a copy because scrambling rewrites the body: SendToSession passes one message to
    // several links, each with its own key.
    void SendScrambled(NetMsg message) {
        message.Scramble(linkKey);
        SendMsg(message);
    }

    void FileRequested(NetMsgType, uint32_t crc, uint32_t pid, uint32_t) override {
        if (hub) hub->ServeArchive(*this, crc, pid);
    }

    StandInHub* hub;
    // Starts at random and is told to the other end in the greeting; an accepted hello replaces
    // it.
    uint32_t linkKey = static_cast<uint32_t>(RandLong());
    // -1 until a hello is accepted, which is how the handlers tell a link that has no account.
    int32_t userId = -1;
    std::vector<RefPtr<Link>> made;

protected:
    void Connected() override {
        if (!hub) return;
        from_hub::Hello hello{kStandInHubVersion, 0, hub->hubDataTime, linkKey, true, Now()};
        hello.hasNews = true;
        hello.news.newsTime = hub->newsTime;
        // Goes out unscrambled, as it is this message that brings the other end the key.
        SendMsg(EncodeHubMessage(hello));
    }
};

class StandInHub::Listener : public ServerSocket {
public:
    // Opening waits for the body, when `maker` has been built, because new links are made through
    // it.
    explicit Listener(StandInHub* hub) : ServerSocket(&maker), maker(hub) { EXPECT_NE(Open(0, kLocalHostAddress), 0); }
    // Links that live on must no longer reach the hub, so both the maker and the links it made
    // lose their pointer to it.
    ~Listener() override {
        maker.hub = nullptr;
        for (const RefPtr<Link>& link : maker.made) link->hub = nullptr;
    }

    // Builds a new list, so a caller may close links while going through it.
    std::vector<Link*> OpenLinks() const {
        std::vector<Link*> open;
        for (const RefPtr<Link>& link : maker.made) {
            if (link->IsConnected()) open.push_back(link.Get());
        }
        return open;
    }

    Link maker;
};

// A request kept back by `withheld`, already unscrambled. The reference keeps its link alive until
// Release answers it.
struct StandInHub::HeldRequest {
    RefPtr<Link> link;
    NetMsg message;
};

StandInHub::StandInHub() : port(std::make_unique<Listener>(this)) {}
// Defined here because destroying the Listener through a unique_ptr needs the complete type.
StandInHub::~StandInHub() = default;

uint16_t StandInHub::Port() const {
    return port->ServerSocket::Port();
}

void PointHubSettingsAt(uint16_t port) {
    SetUserConfig(hub_link_setting::kHubHost, kLocalHostAddress, ConfigSetEnum::kOrvak);
    QueryParams known;
    // The address is the parameter's name and its value is empty: port 5000 gives the name
    // ":5000", with no host.
    known.SetParam(":" + std::to_string(port), std::string_view());
    SetUserConfig(hub_setting::kKnownAddresses, known.GetUrlParamStr(), ConfigSetEnum::kOrvak);
    // Comes last so that both settings are in place when the configuration is written.
    WriteConfig();
}

void StandInHub::PointSettingsHere() const {
    PointHubSettingsAt(Port());
}

void StandInHub::AddAccount(HubAccount account) {
    accounts.push_back(std::move(account));
}

// An unknown name changes nothing, and without a level the old one stays. The account's key block
// is not made anew, and links already open keep their keys.
void StandInHub::ChangePassword(std::string_view name, std::string_view password, std::optional<uint32_t> level) {
    HubAccount* account = AccountByName(name);
    if (!account) return;
    account->password = password;
    if (level) account->passwordLevel = *level;
}

const HubAccount* StandInHub::FindAccount(std::string_view name) const {
    // Both names are compared in their ToCkey form, so spellings that share a key find the same
    // account. With duplicates the first added wins.
    const std::string key = ToCkey(name);
    const auto found = std::ranges::find_if(accounts, [&](const HubAccount& a) { return ToCkey(a.name) == key; });
    return found == accounts.end() ? nullptr : &*found;
}

HubAccount* StandInHub::AccountByName(std::string_view name) {
    // Casting const away is allowed here, since this method runs on a hub that is not const and so
    // owns its accounts as changeable objects.
    return const_cast<HubAccount*>(FindAccount(name));
}

HubAccount* StandInHub::AccountById(int32_t userId) {
    const auto found = std::ranges::find_if(accounts, [&](const HubAccount& a) { return a.userId == userId; });
    return found == accounts.end() ? nullptr : &*found;
}

// Brings the plain password to the given level, then hashes that to 32 bits. KeyBlockFor and
// AcceptHello both come here, so they agree as long as password and level do.
uint32_t StandInHub::SessionKeyFor(std::string_view password, uint32_t level) {
    return TextHash32(PwordCrypt(password, PwordCryptLevel::kPlain, static_cast<PwordCryptLevel>(level)).value_or(""));
}

// Answer looks here before anything else. HandleRequest deals with some types before it gets to
// Answer, such as the login and the key request, and a reply set for those is not used there.
void StandInHub::SetReply(HubMsg type, int8_t status, std::string text) {
    fixedReplies[static_cast<uint16_t>(type)] = {status, std::move(text)};
}

void StandInHub::SetHubRecord(std::string_view hubPath, std::string record) {
    hubRecords[std::string(hubPath)] = std::move(record);
}

void StandInHub::SetNews(std::string text, uint32_t time) {
    news = std::move(text);
    newsTime = time;
}

std::optional<std::string> StandInHub::Score(std::string_view hubPath, std::string_view key) const {
    // The path must match exactly, while the key goes through ToCkey. Answer builds its keys the
    // same way, so a score set by the test and one sent over a link land in the same entry.
    const auto found = scores.find({std::string(hubPath), ToCkey(key)});
    return found == scores.end() ? std::nullopt : std::optional(found->second);
}

void StandInHub::SetScore(std::string_view hubPath, std::string_view key, std::string data) {
    scores[{std::string(hubPath), ToCkey(key)}] = std::move(data);
}

void StandInHub::AwardMedal(std::string_view hubPath, std::string_view key, std::string medal) {
    // Adds without looking for the medal first, so awarding it twice lists it twice; a removal
    // over a link takes out every copy.
    medals[{std::string(hubPath), ToCkey(key)}].push_back(std::move(medal));
}

bool StandInHub::HasMedal(std::string_view hubPath, std::string_view key, std::string_view medal) const {
    const auto found = medals.find({std::string(hubPath), ToCkey(key)});
    return found != medals.end() && std::ranges::find(found->second, medal) != found->second.end();
}

size_t StandInHub::LinkCount() const {
    return port->OpenLinks().size();
}

size_t StandInHub::CountRequests(HubMsg type) const {
    // Counts withheld requests too, as they are recorded before they are held. Messages that did
    // not unscramble are not among them.
    return std::ranges::count_if(requests, [type](const SeenRequest& seen) { return seen.type == type; });
}

void StandInHub::DropLinks() {
    for (Link* link : port->OpenLinks()) link->CloseNow();
}

void StandInHub::SendToSession(int32_t userId, NetMsg message, bool scrambled) {
    for (Link* link : port->OpenLinks()) {
        // With -1 the message goes to every open link, logged in or not.
        if (userId != -1 && link->userId != userId) continue;
        // The cast to void gives both branches the same type, which the conditional operator
        // needs.
        scrambled ? link->SendScrambled(message) : static_cast<void>(link->SendMsg(message));
    }
}

void StandInHub::SendPage(StandInPage page) {
    // `sentPages` keeps a record of each page, while `waitingPages` loses it on delivery. A page
    // to an unknown name stays waiting.
    sentPages.push_back(page);
    const HubAccount* recipient = FindAccount(page.to);
    waitingPages.push_back(std::move(page));
    if (!recipient) return;
    for (Link* link : port->OpenLinks()) {
        // If the account has several links open, the first takes the page, since delivery removes
        // it from the list.
        if (link->userId == recipient->userId) DeliverPages(*link);
    }
}

void StandInHub::DeliverPages(Link& link) {
    const HubAccount* account = AccountById(link.userId);
    if (!account) return;
    const std::string key = ToCkey(account->name);
    // Sending and removing happen in one step, so a page goes out once. The predicate is true just
    // for the pages it has sent.
    std::erase_if(waitingPages, [&](const StandInPage& page) {
        if (ToCkey(page.to) != key) return false;
        const from_hub::Pages pages{kPagesKind, page.from, Now(), 0, {{Now(), true, page.text}}};
        link.SendScrambled(EncodeHubMessage(pages));
        return true;
    });
}

void StandInHub::ServeArchive(Link& link, uint32_t crc, uint32_t pid) {
    RefPtr<NetFile> file = MakeRef<NetFile>(HubMsg::kInstallArchive, crc, pid);
    file->packetKey = link.linkKey;
    // An unknown checksum still queues the file, with path and data left unset. A known archive
    // without bytes gets its path and version but no data.
    if (const auto found = archives.find(crc); found != archives.end()) {
        file->SetPath(found->second.info);
        file->secondName = found->second.version;
        if (const std::optional<std::string>& bytes = found->second.bytes) {
            UniqueFile data = OpenTempFile();
            EXPECT_TRUE(data && std::fwrite(bytes->data(), 1, bytes->size(), data.get()) == bytes->size());
            file->size = static_cast<uint32_t>(bytes->size());
            file->AdoptFile(std::move(data));
        }
    }
    link.QueueActiveUpload(std::move(file));
}

void StandInHub::HandleRequest(Link& link, NetMsg& message) {
    // The type can be read before unscrambling, since only the body is scrambled.
    const HubMsg type = message.type.As<HubMsg>();
    // What a link says of itself outside the queue travels as it is.
    if (type == HubMsg::kVersionQueryAlso || type == HubMsg::kVersionQuery || type == HubMsg::kAnonymous ||
        type == HubMsg::kVersionReport) {
        return;
    }
    // A body that does not unscramble means the two ends no longer share a key, and nothing later
    // could be read either, so the link is closed.
    if (!message.Unscramble(link.linkKey)) return link.CloseNow();
    // Recorded before the check for withheld types, so a test can see that a request has come
    // while its answer is still held back.
    requests.push_back({type, link.userId, message});
    if (std::ranges::find(withheld, type) != withheld.end()) {
        heldRequests.push_back({RefPtr<Link>(&link), message});
        return;
    }
    // The types that need no answer, or one that is not a plain Reply, are dealt with from here
    // on; the rest fall through to Answer.
    if (type == HubMsg::kHello) return AcceptHello(link, message);
    if (type == HubMsg::kInstallArchive) return link.HandleFileMsg(message);
    if (type == HubMsg::kComputerId) return;
    if (type == HubMsg::kLogin) return AnswerLogin(link, message);
    if (type == HubMsg::kRequestKey) {
        // Needs an accepted hello on this link: before that `userId` is -1, and the answer is
        // status 0 with an empty key.
        const HubAccount* account = AccountById(link.userId);
        return link.SendScrambled(EncodeHubMessage(from_hub::KeyCreated{static_cast<int8_t>(account ? 1 : 0),
                                                                        account ? "Key created." : "Log in first.",
                                                                        account ? account->keyBlock : ""}));
    }
    if (type == HubMsg::kConnectionTest) {
        const auto test = DecodeHubMessage<to_hub::ConnectionTest>(message);
        // Sends back the port it was given, or 0 when the request does not decode.
        return link.SendScrambled(EncodeHubMessage(from_hub::ConnectionTest{1, test ? test->port : 0}));
    }
    if (type == HubMsg::kWebIdLogin) {
        NetMsg result(HubMsg::kWebIdLogin);
        result.PutByte(0);
        result.PutString("Unknown web id.");
        return link.SendScrambled(result);
    }
    // The pages go out ahead of the reply to the poll itself.
    if (type == HubMsg::kPagePoll) DeliverPages(link);
    const auto [status, text] = Answer(link, type, message);
    link.SendScrambled(Reply(status, text));
}

void StandInHub::Release(HubMsg type) {
    std::erase(withheld, type);
    // The whole list is taken out first, so that requests of other types can go back into it
    // during the loop, in their old order. From a ping, a poll and a ping, releasing pings answers
    // two and leaves the poll held.
    std::vector<HeldRequest> held = std::exchange(heldRequests, {});
    for (HeldRequest& request : held) {
        if (request.message.type.As<HubMsg>() != type) {
            heldRequests.push_back(std::move(request));
            continue;
        }
        // Asks Answer alone, not the handlers in HandleRequest. The answer reflects the accounts
        // and scores as they are at the release, not when the request came.
        const auto [status, text] = Answer(*request.link, type, request.message);
        request.link->SendScrambled(Reply(status, text));
    }
}

// The body is the key words, then the identifier, then the fixed tail. The words lie under two
// keys: HandleRequest has taken off the link's, and the account's session key comes off here. Of
// 100 bytes with an identifier of 20, the words take 100 - 16 - 20 = 64.
void StandInHub::AcceptHello(Link& link, NetMsg& message) {
    const ByteView body = message.Body();
    NetMsgReader tail(message);
    // A body shorter than the tail is not read at all, and the hello is refused below.
    bool sound = body.size() >= kHelloTail;
    uint32_t idSize = 0;
    int32_t userId = -1;
    if (sound) {
        static_cast<void>(tail.GetBytes(body.size() - kHelloTail));
        idSize = tail.GetLong();
        // Read only to move past the platform and reach the user.
        tail.GetLong();
        userId = static_cast<int32_t>(tail.GetLong());
        // Keeps the subtraction for the words from going below zero: in a body of 100 bytes the
        // identifier can have 84 at most.
        sound = idSize <= body.size() - kHelloTail;
    }
    const HubAccount* account = AccountById(userId);
    NetMsg words(HubMsg::kHello, sound ? body.first(body.size() - kHelloTail - idSize) : ByteView());
    // The order matters: a hello that is not sound, or has no account, never gets to the password.
    // Success also leaves `words` readable for the sum below.
    const bool unlocked =
        sound && account && words.Unscramble(SessionKeyFor(account->password, account->passwordLevel));
    from_hub::HelloAnswer answer{unlocked, true, account ? account->level : uint8_t{0}};
    answer.passwordLevel = account ? account->passwordLevel : 0;
    // Sent before the key changes, and unscrambled. A refused link stays open with its old key and
    // user.
    link.SendMsg(EncodeHubMessage(answer));
    if (!unlocked) return;
    uint32_t next = link.linkKey;
    // The new key is the old one plus each whole four-byte number in the words, wrapping at 2^32:
    // key 10 with words 5 and 7 gives 22. One to three bytes left over are ignored.
    NetMsgReader reader(words);
    while (reader.Remaining() >= 4) next += reader.GetLong();
    link.linkKey = next;
    link.userId = userId;
}

// Hands out the account's key block and id but leaves `link.userId` alone; only AcceptHello ties a
// link to an account.
void StandInHub::AnswerLogin(Link& link, const NetMsg& message) {
    const std::optional login = DecodeHubMessage<to_hub::Login>(message);
    if (!login) return link.CloseNow();
    const HubAccount* account = FindAccount(login->keyName);
    const auto level = static_cast<PwordCryptLevel>(login->passwordLevel);
    // The stored plain password is brought to the level the client names and compared with what it
    // sent. If that conversion gives nothing, the comparison fails.
    const bool ok = account && PwordCrypt(account->password, PwordCryptLevel::kPlain, level) == login->password;
    // An unknown name gets the same text as a wrong password.
    const std::string text = ok ? "Logged in as " + account->name + "." : "Login failed: wrong password.";
    link.SendScrambled(
        EncodeHubMessage(from_hub::LoginReply{static_cast<int8_t>(ok ? 1 : 0), text, ok ? account->keyBlock : "",
                                              ok ? static_cast<uint32_t>(account->userId) : 0}));
}

std::pair<int8_t, std::string> StandInHub::Answer(Link& link, HubMsg type, const NetMsg& message) {
    // Comes before any decoding, so a fixed reply also keeps the request from changing scores,
    // medals, friends or the listing.
    if (const auto fixed = fixedReplies.find(static_cast<uint16_t>(type)); fixed != fixedReplies.end()) {
        return fixed->second;
    }
    HubAccount* account = AccountById(link.userId);
    NetMsgReader reader(message);
    // Gives an empty string for a friend who is offline, so callers can append the result without
    // asking. Online means that some open link has had a hello accepted for that account.
    const auto onlineLine = [this](const std::string& name) {
        const HubAccount* other = FindAccount(name);
        const bool online = other && std::ranges::any_of(port->OpenLinks(), [&](const Link* open) {
                                return open->userId == other->userId;
                            });
        return online ? "online: " + name + "\n" : std::string();
    };
    switch (type) {
        case HubMsg::kPing:
        case HubMsg::kWorldStatus:
        case HubMsg::kCloseWorld:
        case HubMsg::kUserLeft:
        case HubMsg::kPagerAction:
        case HubMsg::kLiveGames:
        case HubMsg::kGameListChange:
        case HubMsg::kWaitingListChange: return {hub_status::kOk, ""};
        case HubMsg::kPagePoll: return {hub_status::kOk, "180"};
        case HubMsg::kPagerSession: return {hub_status::kOk, "session"};
        case HubMsg::kNews: return {hub_status::kOk, news};
        case HubMsg::kPagerRegistration: {
            std::string text = "Pager registered.\n";
            if (account) {
                // With friends alpha and beta, of whom only alpha is online, the lines are
                // "friend: alpha", "online: alpha", "friend: beta".
                for (const std::string& name : account->friends) text += "friend: " + name + "\n" + onlineLine(name);
            }
            return {hub_status::kOk, text};
        }
        case HubMsg::kFriendListChange: {
            const auto change = DecodeHubMessage<to_hub::FriendListChange>(message);
            if (!change) return {hub_status::kRefused, "Malformed change.\n"};
            const std::string name(change->name);
            const FriendListOp operation = change->operation;
            if (!account) return {hub_status::kRefused, "Log in first.\n"};
            // Erasing before adding keeps one entry however often a friend is added. It runs for
            // the foe operations as well, so naming a friend as a foe ends the friendship; foes
            // themselves are not stored, only confirmed.
            std::erase(account->friends, name);
            if (operation == FriendListOp::kAddFriend) account->friends.push_back(name);
            switch (operation) {
                case FriendListOp::kAddFriend: return {hub_status::kOk, "friend: " + name + "\n" + onlineLine(name)};
                case FriendListOp::kRemoveFriend: return {hub_status::kOk, "unfriend: " + name + "\n"};
                case FriendListOp::kAddFoe: return {hub_status::kOk, "foe: " + name + "\n"};
                case FriendListOp::kRemoveFoe: return {hub_status::kOk, "unfoe: " + name + "\n"};
            }
            // Reached when the decoded operation is none of the four; the name has left the friend
            // list by then.
            return {hub_status::kRefused, "Unknown list operation.\n"};
        }
        case HubMsg::kSendPages: {
            const auto pages = DecodeHubMessage<to_hub::SendPages>(message);
            if (!pages) return {hub_status::kRefused, "Malformed pages."};
            for (const std::string_view recipient : pages->recipients) {
                // One page for each recipient. A recipient who is online gets it at once, before
                // the sender gets the reply below.
                SendPage({account ? account->name : "Guest", std::string(recipient), std::string(pages->text)});
            }
            return {hub_status::kOk, "Page sent."};
        }
        case HubMsg::kHubInfo: {
            const auto found = hubRecords.find(std::string(reader.GetString()));
            if (found == hubRecords.end()) return {hub_status::kRefused, "No such hub entry."};
            return {hub_status::kOk, found->second};
        }
        case HubMsg::kHubInfoRefresh: {
            std::string lines;
            for (const auto& [path, record] : hubRecords) lines += record + "\n";
            return {hub_status::kOk, lines};
        }
        case HubMsg::kHubInfoExchange: {
            const auto exchange = DecodeHubMessage<to_hub::TextsAroundByte>(message);
            if (!exchange) return {hub_status::kRefused, "Malformed exchange."};
            const std::string hubPath(exchange->hubPath);
            const uint8_t mode = exchange->mode;
            const std::string key = ToCkey(exchange->key);
            const std::string data(exchange->data);
            // Mode 1 stores a score, 2 gives all scores under the path, and any other value reads
            // one.
            if (mode == 1) {
                scores[{hubPath, key}] = data;
                return {hub_status::kOk, ""};
            }
            if (mode == 2) {
                QueryParams ranking;
                for (const auto& [where, value] : scores) {
                    // The scores of all hub paths share one map, so those of other paths are left
                    // out here.
                    if (where.first == hubPath) ranking.SetParam(where.second, value);
                }
                return {hub_status::kOk, ranking.GetUrlParamStr()};
            }
            const auto found = scores.find({hubPath, key});
            // A missing score is no refusal: the status is still ok and the text is empty.
            return {hub_status::kOk, found == scores.end() ? "" : found->second};
        }
        case HubMsg::kMedalAction: {
            const auto medalAction = DecodeHubMessage<to_hub::TextsAroundByte>(message);
            if (!medalAction) return {hub_status::kRefused, "Malformed medal action."};
            const std::string hubPath(medalAction->hubPath);
            const uint8_t action = medalAction->mode;
            const std::string medal(medalAction->key);
            // In this message `key` names the medal and `data` the player, unlike in a score
            // exchange. The lookup adds an empty list for a new player, which HasMedal takes as no
            // medal.
            std::vector<std::string>& held = medals[{hubPath, ToCkey(medalAction->data)}];
            const bool has = std::ranges::find(held, medal) != held.end();
            // Action 1 awards, 2 removes and 0 asks. Awarding what is already held adds nothing,
            // and both changes answer "1" whether or not the list changed.
            if (action == 1 && !has) held.push_back(medal);
            if (action == 2) std::erase(held, medal);
            // A query is answered by a text that is empty when the player lacks the medal.
            return {hub_status::kOk, action == 0 ? (has ? "1" : "") : "1"};
        }
        case HubMsg::kUserCheck: {
            // Skips the first number; the second is looked up as decimal text, so 42 finds the
            // certificate stored under "42".
            reader.GetLong();
            const std::string number = std::to_string(reader.GetLong());
            const auto found = certificates.find(number);
            if (found == certificates.end()) return {hub_status::kRefused, "Certification denied."};
            return {hub_status::kOk, found->second};
        }
        case HubMsg::kCertificateCheck: {
            const auto found = certificates.find(std::string(reader.GetString()));
            if (found == certificates.end()) return {hub_status::kRefused, ""};
            return {hub_status::kOk, found->second};
        }
        case HubMsg::kGuestCheck: {
            // The byte and the first text are read only to reach the second text, which names the
            // guest. A refused guest gets the text stored for it.
            reader.GetByte();
            reader.GetString();
            const auto refused = refusedGuests.find(std::string(reader.GetString()));
            if (refused == refusedGuests.end()) return {hub_status::kOk, ""};
            return {hub_status::kRefused, refused->second};
        }
        case HubMsg::kWorldListing: {
            const auto listing = DecodeHubMessage<to_hub::WorldListing>(message);
            if (!listing) return {hub_status::kRefused, "Malformed listing."};
            // Each listing starts from a fresh record and replaces the last one whole, so nothing
            // carries over from an earlier listing.
            Listed world;
            world.runId = listing->runId;
            world.visibility = listing->visibility;
            world.listed = listing->listed;
            world.port = listing->port;
            world.name = listing->name;
            world.status = listing->status;
            world.hub = listing->hubPath;
            world.players = listing->players;
            world.generation = listing->generation;
            world.hostKey = listing->hostKey;
            world.guests = listing->guests;
            listedWorld = world;
            // The generation goes back in front of the address: for generation 7 the text starts
            // with "7 ".
            return {hub_status::kOk, StrCat(std::to_string(world.generation), " ", kSeenAddress)};
        }
        case HubMsg::kWorldListingFull: return {hub_status::kOk, std::to_string(statusInterval)};
        case HubMsg::kLoginCertificate: {
            // The byte is read in either case. When it is not 0, or no numbered certificates are
            // set, the single `certificate` answers for everyone; otherwise one text is skipped
            // and the next one is looked up.
            if (reader.GetByte() != 0 || certificates.empty()) {
                if (certificate.empty()) return {hub_status::kRefused, "No certificate."};
                return {hub_status::kOk, certificate};
            }
            reader.GetString();
            const auto found = certificates.find(std::string(reader.GetString()));
            if (found == certificates.end()) return {hub_status::kRefused, "Certification denied."};
            return {hub_status::kOk, found->second};
        }
        // Other types get a refusal rather than silence, so the sender is not left waiting for a
        // reply.
        default: return {hub_status::kRefused, kNotServed};
    }
}

}  // namespace orvak::test
