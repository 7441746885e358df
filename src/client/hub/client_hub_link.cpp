// The client's hub link: its session slots, and the hub prompt's friends, games, pages and ping.

#include "client/hub/client_hub_link.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "api/zalk_client.h"
#include "client/commands/key_logins.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/hub/hub_settings.h"
#include "net/keys/key_data.h"
#include "net/protocol/to_server.h"
#include "utils/bytes/checksums.h"
#include "utils/game_text/text_macros.h"
#include "utils/settings/computer_id.h"
#include "utils/settings/settings.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

/// Of a hub question's flags, the console keeps these of the low byte.
constexpr uint8_t kQueryFlagsKept = 1 | 2 | 4 | 8 | 16;
// 113 is 64 + 32 + 16 + 1. The bits 64 and 32 lie outside kQueryFlagsKept, so a question from
// Query cannot carry them; Prompt hands this value to the console unmasked.
constexpr uint8_t kLockedQuestionFlags = 113;
constexpr uint8_t kPasswordQuestionFlags = 16;
constexpr std::string_view kPasswordTitle = "ORVAK Password";
constexpr std::string_view kPingFailed = "Ping message could not be sent.";
constexpr std::string_view kLoginNotPossible =
    "Logging in to this world is not possible right now. The help pages explain why this may be.";
constexpr std::string_view kHubUnreachable =
    "The connection to the ORVAK hub failed.\nEither your network connection is not working or the hub server is "
    "down.\n";

// Quotes are encoded as well because the listings also put the result inside the quoted address of
// a link, not just between tags.
std::string Html(std::string_view text) {
    return StringEditor().AddHtmlEncoded(text, {HtmlOption::kEncodeQuotes}).DetachStr();
}

/// "Offline: " and the names, or nothing when there are none.
void PrintOfflineLine(const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string line = "Offline: ";
    for (const std::string& name : names) {
        // Compares addresses, not texts, to find the first entry, so a name that occurs twice
        // still gets its comma. Ann and Bob give "Offline: Ann, Bob".
        if (&name != &names.front()) line += ", ";
        line += Html(name);
    }
    FrontEndStatus(line + "\n");
}

/// The hub's number in a reply: hexadecimal digits, 0 when there are none.
uint32_t HexNumber(std::string_view text) {
    // The copy supplies the terminating zero that strtol needs and a view does not promise.
    // Parsing stops at the first character that is no hexadecimal digit: "1F" gives 31, an empty
    // text 0.
    return static_cast<uint32_t>(std::strtol(std::string(text).c_str(), nullptr, 16));
}

/// A user's text with its text macros applied; nothing, after printing why, when they are wrong.
std::optional<std::string> TranslateUserText(std::string_view text) {
    ParsedTextMacros parsed = ParseTextMacros(text, EmbeddedExpressions::kNone);
    if (!parsed.error.empty()) {
        ClientPrintf("%s\n", parsed.error.c_str());
        return std::nullopt;
    }
    // A parse without an error may still bring no text of its own; the input then stands
    // unchanged. An empty optional therefore means an error and nothing else.
    return parsed.text ? std::move(*parsed.text) : std::string(text);
}

}  // namespace

/// The link's callback while its question is open. A question that ends without an answer (the console let go of
/// its questions) calls it with -1 and no text, so that it is freed and whoever waits on it goes on.
struct CWendaxClient::HeldCallback {
    explicit HeldCallback(ClassyCallback* callback) : callback(callback) {}
    HeldCallback(const HeldCallback&) = delete;
    HeldCallback& operator=(const HeldCallback&) = delete;
    ~HeldCallback() {
        // Null once the answer was delivered or the link cancelled the question; then there is
        // nothing left to run.
        if (callback) callback->Callback(kUnanswered);
    }
    static constexpr int32_t kUnanswered = -1;
    ClassyCallback* callback;
};

InputPrompt::Callback CWendaxClient::Deliver(ClassyCallback* callback) {
    // Questions that are over leave expired entries behind. Dropping them at each new question
    // keeps the list from growing for as long as the link lives.
    std::erase_if(heldCallbacks, [](const std::weak_ptr<HeldCallback>& held) { return held.expired(); });
    // Shared, because a std::function can be copied: all copies of the handler use one holder, and
    // the call for an unanswered question comes when the last copy goes. The link keeps a weak
    // pointer, so that it does not hold a dropped question open itself.
    auto held = std::make_shared<HeldCallback>(callback);
    heldCallbacks.push_back(held);
    // The answer goes back through the link's callback, which deletes itself once it has run.
    return [held](std::string_view answer) {
        // The pointer is taken out before the call, so a second answer finds null and the holder's
        // destructor does not call a callback that has already deleted itself.
        if (ClassyCallback* taken = std::exchange(held->callback, nullptr)) taken->Callback(QXString(answer));
    };
}

namespace {
/// The client's hub link while one exists. It is ended with the client core, but lives on while something holds it.
CWendaxClient* liveHubLink = nullptr;
}  // namespace

// Goes through the global pointer instead of the client core, which may be gone while the link is
// still held elsewhere.
bool ClientHubPutsPager(std::string_view first, std::string_view second, uint8_t flag) {
    return liveHubLink && liveHubLink->PutsToPager(first, second, flag);
}

CWendaxClient::CWendaxClient(ZalkClientCore& client) : client(client) {
    liveHubLink = this;
}

CWendaxClient::~CWendaxClient() {
    // A newer link may have registered itself before this one ends; its pointer must stay.
    if (liveHubLink == this) liveHubLink = nullptr;
    // Questions that outlive the link must not call back into what goes with it: their callbacks are cancelled, and
    // so freed without running.
    for (const std::weak_ptr<HeldCallback>& held : heldCallbacks) {
        const std::shared_ptr<HeldCallback> open = held.lock();
        // The lock fails when the console has let go of the question. A holder without a callback
        // belongs to a question already answered whose handler still exists.
        if (!open || !open->callback) continue;
        // Emptied first, so that the holder, which the console may keep for longer, does not call
        // the freed callback from its destructor.
        ClassyCallback* callback = std::exchange(open->callback, nullptr);
        callback->Clear();
        callback->Callback(HeldCallback::kUnanswered);
    }
    // An install that ends with the installer must not report to a client that is being taken down.
    ClassyCallback::DeletingObject(static_cast<const ClassyCallbackCleanup*>(this));
}

// Keys.

void CWendaxClient::UseKey(std::string_view name, std::string_view password, PwordCryptLevel level) {
    const KeyData& key = client.keys.CurrentKey();
    // A key without a hub account leaves the link's login, and any password waiting for
    // acceptance, as they were.
    if (key.keyId == KeyData::kNoKeyId) return;
    SetLogin(static_cast<int32_t>(key.keyId), key.passwordHash, key.trailerByte, name, password,
             static_cast<uint32_t>(level), key.GetSection(1));
    // A password typed for the earlier login must not be stored under the key now in use if an
    // acceptance arrives late.
    pendingPassword.reset();
}

void CWendaxClient::LoginRovingKey(std::string_view name, std::string_view domain, std::string_view password,
                                   PwordCryptLevel level) {
    // Kept in the form it was given, not in the digest sent to the hub, because LoginReply needs
    // it to open the key that arrives. A further request replaces it.
    rovingLogin = RovingLogin{.password = std::string(password), .level = level};
    // The hub takes the password in its digest form, which a plain one is turned into; any other form goes as it is.
    if (const std::optional<std::string> digest = PwordCrypt(password, level, PwordCryptLevel::kDigest)) {
        return Login(name, domain, *digest, static_cast<uint32_t>(PwordCryptLevel::kDigest));
    }
    Login(name, domain, password, static_cast<uint32_t>(level));
}

// The connection waits for this reply, so it is resumed even when no key came; the status and text
// are not looked at.
void CWendaxClient::KeyCreated(int8_t, std::string_view, std::string_view keyBlock) {
    if (!keyBlock.empty()) static_cast<void>(client.keys.AddKeyText(keyBlock));
    client.connection.ResumeAfterKeyCreation();
}

void CWendaxClient::LoginReply(int8_t status, std::string_view text, std::string_view keyBlock) {
    if (status < 1) {
        // The facade is offered the hub's text first, and it is printed here just when the facade
        // does not take it. Either way the console goes back to asking for a key.
        if (!client.owner.KeyFileNotice_CIO(0, text)) FrontEndPuts(StrCat(text, "\n"));
        client.console.SetPromptState(PromptState::kKey);
        return;
    }
    // The password must reach the key store before the key is opened below. It is taken out of the
    // link at the same time, so a later reply cannot use it for another key.
    if (const std::optional<RovingLogin> login = std::exchange(rovingLogin, std::nullopt)) {
        client.keys.SetPendingLogin(login->password, login->level);
    }
    const std::optional<uint16_t> stored = client.keys.AddKeyText(keyBlock);
    // Each step needs the one before it: without a stored index nothing is opened. The test is
    // whether there is an index, not its value, so an index of 0 counts as stored.
    const bool opened = stored && client.keys.OpenNetworkKey(*stored) && client.keys.IsUnlocked();
    if (opened) {
        client.console.SetPromptState(PromptState::kAddress);
        client.owner.KeyFileNotice_CIO(1, std::string_view());
    } else {
        client.owner.KeyFileNotice_CIO(0, std::string_view("Failed to open roving key."));
    }
}

void CWendaxClient::AskPassword(std::string_view text, uint32_t level) {
    const auto wanted = static_cast<PwordCryptLevel>(level);
    // When the facade shows a password box of its own, the console must not ask a second time.
    if (client.owner.PasswordBox_CIO()) return;
    // The form that the hub wants travels with the question, since the player types a plain
    // password and PasswordEntered has to convert it.
    client.console.AskUser(kPasswordTitle, text, {}, {}, kPasswordQuestionFlags,
                           [this, wanted](std::string_view answer) { PasswordEntered(answer, wanted); });
}

void CWendaxClient::PasswordEntered(std::string_view password, PwordCryptLevel level) {
    const std::optional<std::string> converted = PwordCrypt(password, PwordCryptLevel::kPlain, level);
    // A password that cannot be brought into the wanted form is not sent, and what was pending
    // stays.
    if (!converted) return;
    // Recorded before the login goes out, so that it is in place when the hub accepts. The hash is
    // taken of the converted text, the same text that is stored and sent.
    pendingPassword = PendingPassword{.text = *converted, .hash = TextHash32(*converted), .level = level};
    Login(client.keys.CurrentName(), "", *converted, static_cast<uint32_t>(level));
}

void CWendaxClient::PasswordAccepted() {
    if (!pendingPassword) return;
    // Moved out before anything else, because UseKey clears the pending password; a repeated
    // acceptance then finds none and does nothing.
    const PendingPassword accepted = *std::exchange(pendingPassword, std::nullopt);
    client.keys.StorePassword(accepted.hash, accepted.text, accepted.level);
    UseKey(client.keys.CurrentName(), accepted.text, accepted.level);
}

std::string CWendaxClient::GuestName() {
    return MachineGuestName(GetComputerId());
}

uint8_t CWendaxClient::UseGuestIdentity() {
    ClientHosting::SetHostKeyName(GuestName());
    client.owner.SetGuest(true);
    // Reported as no key login; the second value tells whether the pager link is up, and a missing
    // proxy counts as not connected.
    client.owner.LoginResult_CIO(false, Proxy() && Proxy()->IsConnected());
    return 1;
}

void CWendaxClient::UseProxyKey(std::string_view keyName, std::string_view password, uint8_t level) {
    // Past the key prompt the player has already chosen an identity, which a pager logging in
    // later must not replace.
    if (client.console.State() != PromptState::kKey) return;
    if (!LoginWithKey(client, keyName, password, static_cast<PwordCryptLevel>(level))) {
        return client.owner.LoginResult_CIO(false, true);
    }
    // Set after the login succeeded, so a key that could not be opened does not become the name of
    // the hosted world.
    ClientHosting::SetHostKeyName(keyName);
    if (EqualsNoCase(keyName, kGuestKeyName)) client.owner.SetGuest(true);
    client.owner.LoginResult_CIO(true, true);
}

// Games installed from the hub.

void CWendaxClient::StartDownload(std::string_view hubPath, InstallDone done) {
    // Naming the cleanup base ties the callback to this link. The destructor passes the same base
    // to DeletingObject, which is how an install still under way is kept from calling `done`
    // afterwards.
    auto* callback = new ClassyCallback(
        [done = std::move(done)](ClassyCallback& result) { done(result.Result(), result.text.View()); },
        static_cast<const ClassyCallbackCleanup*>(this));
    installer.InstallHubGame(hubPath, callback);
}

void CWendaxClient::AbortDownload(std::string_view hubPath) {
    installer.Cancel(hubPath);
}

void CWendaxClient::Uninstall(std::string_view hubPath) {
    installer.UninstallHubGame(hubPath);
}

void CWendaxClient::DownloadProgress(uint32_t id, uint32_t, uint32_t total, uint32_t done) {
    // The facade takes the amounts first and the id last, the reverse of the order in which they
    // arrive.
    client.owner.DownloadProgress_CIO(done, total, id);
}

void CWendaxClient::DownloadFinished(uint32_t id, bool ok) {
    client.owner.DownloadDone_CIO(id, ok);
}

// Questions and notices.

void CWendaxClient::AskAtConsole(std::string_view title, std::string_view text, std::span<const std::string> buttons,
                                 std::string_view fallback, uint8_t flags, ClassyCallback* callback) {
    const std::optional<std::string> translated = TranslateUserText(text);
    // Text with wrong macros is asked as it was written, after the error has been printed: the
    // question must still be put, since the caller waits for its callback.
    client.console.AskUser(title, translated.value_or(std::string(text)),
                           std::vector<std::string>(buttons.begin(), buttons.end()), fallback, flags,
                           Deliver(callback));
}

void CWendaxClient::Query(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                          uint16_t defaultButton, uint8_t flags, ClassyCallback* callback) {
    // The default is an index from zero. With three buttons, 2 picks the last and 3 gives an empty
    // fallback instead of reading past the end.
    const std::string_view fallback = defaultButton < buttons.size() ? std::string_view(buttons[defaultButton]) : "";
    AskAtConsole(title, text, buttons, fallback, flags & kQueryFlagsKept, callback);
}

void CWendaxClient::Prompt(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                           uint16_t defaultButton, ClassyCallback* callback) {
    // An empty text sends no page and no lock to the front end, but the question below is asked
    // all the same.
    if (!text.empty()) {
        FrontEndControl(text);
        FrontEndControl("<lock>");
    }
    const std::string_view fallback = defaultButton < buttons.size() ? std::string_view(buttons[defaultButton]) : "";
    AskAtConsole(title, text, buttons, fallback, kLockedQuestionFlags, callback);
}

void CWendaxClient::Puts(std::string_view text) {
    FrontEndStatus(text);
}

void CWendaxClient::PagerStatus(uint32_t open, std::string_view text) {
    // Printed just when the facade does not take the notice and there is something to print. The
    // text is encoded because the status output reads markup.
    if (!client.owner.GameNotice_CIO(open, text) && !text.empty()) FrontEndStatus(Html(text) + "\n");
}

// Friends and games.

void CWendaxClient::FriendListChange(std::string_view name, FriendListOp operation) {
    ChangeFriendList(name, operation);
}

void CWendaxClient::GameListChange(std::string_view hubPath, ListOp operation) {
    ChangeGameList(hubPath, operation);
}

void CWendaxClient::ListOnlineFriends() {
    // Without the setting, people who are not on the friends list are left out; no value but
    // exactly "on" shows them.
    const bool lurkers = FindConfig(pager_setting::kShowLurkers, ConfigSetEnum::kPager).value_or("off") == "on";
    const SortedStringMap<bool>& friends = Lists().Friends();
    for (const LiveEntry& person : Lists().People().Items()) {
        if (!lurkers && !friends.Lookup(person.name)) continue;
        std::string line = Html(person.name);
        if (!person.status.empty()) line += StrCat(" [", Html(person.status), "]");
        // Someone online without a world address gets no link. Ann with the status "away" is shown
        // as "Ann [away] [online]".
        if (person.at.empty()) {
            line += " [online]";
        } else {
            line += StrCat(" <a href='", Html(person.at), "'>", Html(person.world));
            if (!person.desc.empty()) line += StrCat(" [", Html(person.desc), "]");
            line += "</a>";
        }
        FrontEndStatus(line + "\n");
    }
    std::vector<std::string> offline;
    for (const auto& entry : friends.InSortedOrder()) {
        // Checked against the whole live list, so each friend appears either above with a place or
        // here by name.
        if (!Lists().People().Has(entry.key)) offline.push_back(entry.key);
    }
    PrintOfflineLine(offline);
}

void CWendaxClient::ListLiveGames() {
    // A live game is named by its hub path and shown by its game name.
    for (const LiveEntry& game : Lists().Games().Items()) {
        std::string line;
        if (!game.at.empty()) line += StrCat(" <a href='", Html(game.at), "'>");
        // A live entry may come without a game name; its hub path is then shown, so that the line
        // is not blank.
        line += Html(game.world.empty() ? game.name : game.world);
        if (!game.status.empty()) line += StrCat(" [", Html(game.status), "]");
        if (!game.at.empty()) line += "</a>";
        FrontEndStatus(line + "\n");
    }
    std::vector<std::string> offline;
    for (const auto& entry : Session().followedGames.InSortedOrder()) {
        // Both sides are hub paths here, so the offline line shows paths where the live lines show
        // game names.
        if (!Lists().Games().Has(entry.key)) offline.push_back(entry.key);
    }
    PrintOfflineLine(offline);
}

// Copies the text up to each line end or tag. A newline becomes a break, a carriage return
// vanishes, a list item tag becomes "- " and other tags are dropped while the text between them
// stays. Without `markup` the text is returned untouched.
std::string CWendaxClient::SplashText(std::string_view text, bool markup) {
    if (!markup) return std::string(text);
    constexpr std::string_view kListItem = "<li>";
    std::string out;
    while (!text.empty()) {
        const size_t special = text.find_first_of("\n\r<");
        out += text.substr(0, special);
        if (special == std::string_view::npos) break;
        const char mark = text[special];
        text.remove_prefix(special + 1);
        if (mark == '\n') out += "<br>";
        // Just an opening bracket has a tag body to skip; after a line end the next character is
        // ordinary text again.
        if (mark != '<') continue;
        // The bracket has been consumed already, so the comparison leaves it out on both sides. It
        // includes the closing bracket: a list item tag with attributes does not match and is
        // merely removed.
        if (EqualsNoCase(text.substr(0, kListItem.size() - 1), kListItem.substr(1))) out += "- ";
        const size_t end = text.find('>');
        // A tag that is not closed swallows the rest of the text, which also ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return out;
}

// Pages and the ping.

bool CWendaxClient::PagerOn() {
    // A missing setting counts as on, and so does any value other than "off".
    return FindConfig(pager_setting::kPager, ConfigSetEnum::kPager).value_or("on") != "off";
}

void CWendaxClient::Page(std::string_view recipient, std::string_view text) {
    SendPageRecord({.recipients = {std::string(recipient)}, .text = std::string(text)});
}

void CWendaxClient::SendPageRecord(PageRecord record) {
    // The hub's page request carries the text first, then the sender that stands in for the key's own.
    const std::string text = record.text;
    // These are copies because the record is moved into the callback within the same call. The
    // order in which arguments are evaluated is not fixed, so views into the record could find it
    // emptied.
    const std::string sender = record.sender.value_or("");
    const std::vector<std::string> recipients = record.recipients;
    SendPages(text, sender, recipients, record.flags, "",
              [this, record = std::move(record)](int8_t status, std::string_view) { PagesSent(status, record); });
}

void CWendaxClient::PagesSent(int8_t status, const PageRecord& record) {
    // No world waits on a page of the player's own, so its outcome is not sent anywhere.
    if (!record.replyId) return;
    client.connection.Send(to_server::PageStatus{.status = status, .request = *record.replyId});
}

bool CWendaxClient::TellHubFailure(std::string_view context) {
    // True tells the caller that the facade has dealt with the failure; otherwise the general
    // notice is printed here and the caller may add its own line.
    if (client.owner.HubFailed_CIO(context)) return true;
    FrontEndPuts(kHubUnreachable);
    return false;
}

void CWendaxClient::PingHub() {
    Ping([this](int8_t status, std::string_view reply) {
        // An empty reply is what marks failure, whatever the status; the status just decides
        // whether the hub counts as unreachable. The failure line is printed even when the facade
        // has taken the notice.
        if (reply.empty()) {
            if (status == hub_status::kUnreachable) TellHubFailure(kPingFailed);
            ClientPrintf("%s\n", std::string(kPingFailed).c_str());
            return;
        }
        FrontEndPuts(StrCat(reply, "\n"));
    });
}

// Vouching for the key to a world.

void CWendaxClient::Authorize(uint32_t certificateKey, std::string_view password, AuthorizeDone done) {
    SendWorldQuery(certificateKey, password, [this, done = std::move(done)](int8_t status, std::string_view reply) {
        Authorized(status, reply, done);
    });
}

void CWendaxClient::Authorized(int8_t status, std::string_view reply, const AuthorizeDone& done) {
    // Every path calls `done` once, because a world's login waits on it. A positive status with
    // the reply "1F" passes on 31; a positive status with an empty reply falls through, prints no
    // refusal text and passes on 0.
    if (status > 0 && !reply.empty()) return done(status, HexNumber(reply));
    // A negative status replaces whatever the hub sent with the general text; at 0 the hub's own
    // words are the refusal.
    const std::string_view text = status < 0 ? kLoginNotPossible : reply;
    // The facade is asked just for an unreachable hub. If it takes the failure, the text is not
    // printed a second time.
    const bool taken = status == hub_status::kUnreachable && TellHubFailure(text);
    if (!taken && !text.empty()) FrontEndPuts(StrCat(text, "\n"));
    done(status, HexNumber(text));
}

}  // namespace orvak::client
