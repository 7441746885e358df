// The engine's logins: with a key from the key file, with a key fetched from the hub, and with a web id; the key
// that the hub creates or hands out; the change of password that the hub asks for; and the logout.

#include <string>

#include "api/zalk_pager.h"
#include "net/keys/key_data.h"
#include "net/keys/key_file.h"
#include "pager/engine/pager_engine.h"
#include "utils/bytes/checksums.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"

namespace orvak::pager {
namespace {

constexpr std::string_view kCannotReadKeyFile = "Cannot read key file!";
constexpr std::string_view kCorruptKeyFile = "Corrupt key file!";
constexpr std::string_view kWrongPassword = "Login failed: wrong password.";
constexpr std::string_view kKeyCreationCanceled = "Key creation canceled.\n";
constexpr std::string_view kKeyMinted = "The ORVAK locksmith hands you a newly minted key.\n";
constexpr std::string_view kKeyCopied = "The ORVAK Locksmith hands you a copy of your key.";
constexpr std::string_view kPasswordTitle = "ORVAK Password";

/// A password longer than a digest is a digest form, a separator and a hash form, one after the other.
constexpr size_t kDigestLength = 32;
constexpr size_t kCombinedHashStart = 33;
/// A key this close to its last day asks the hub for a fresh one.
constexpr int32_t kRenewalDays = 5;

struct UnlockChoice {
    std::string_view text;
    PwordCryptLevel level;
};

void ReportLogin(ZalkPager* facade, int8_t status, std::optional<std::string_view> text) {
    if (facade) facade->LoginResult_PIO(status, text);
}

UnlockChoice ChooseUnlockText(std::string_view password, PwordCryptLevel level, const KeyData& key) {
    if (password.size() <= kDigestLength) return {password, level};
    if (key.passwordLevel == PwordCryptLevel::kDigest) return {password.substr(0, kDigestLength), key.passwordLevel};
    return {password.substr(std::min(kCombinedHashStart, password.size())), key.passwordLevel};
}

}  // namespace

void ZalkPagerEngine::LoginWithKey(std::string_view name, std::string_view password, PwordCryptLevel level) {
    // The arguments may be the engine's own texts, which the logout frees.
    const std::string nameCopy(name);
    const std::string passwordCopy(password);
    Logout();
    FinishLogin(nameCopy, passwordCopy, level);
}

void ZalkPagerEngine::FinishLogin(std::string_view name, std::string_view password, PwordCryptLevel level) {
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kRead);
    const std::optional<std::string> entry = file ? file->Read(name) : std::nullopt;
    if (!entry) return ReportLogin(facade, login_status::kKeyFileUnusable, kCannotReadKeyFile);
    if (entry->empty()) return RequestKey(name, FetchPasswordField(), password, level, true);
    KeyData key;
    if (!key.Decode(*entry)) return ReportLogin(facade, login_status::kKeyFileUnusable, kCorruptKeyFile);
    const UnlockChoice unlock = ChooseUnlockText(password, level, key);
    if (!key.Unlock(unlock.text, unlock.level)) return ReportLogin(facade, login_status::kRefused, kWrongPassword);
    keyLevel = unlock.level;
    if (!key.ParseSections()) return ReportLogin(facade, login_status::kRefused, kCorruptKeyFile);
    keyName = std::string(name);
    keyPassword = unlock.text;
    SetLogin(static_cast<int32_t>(key.keyId), key.passwordHash, key.trailerByte, name, keyPassword,
             static_cast<uint32_t>(keyLevel), key.GetSection(1));
    if (server) TellPrograms(name, key);
    const int32_t daysLeft = key.DaysLeft();
    if (daysLeft != 0 && daysLeft <= kRenewalDays && key.keyId != KeyData::kNoKeyId && !freshKey) {
        WendaxClient::RequestKey();
    }
    ReportLogin(facade, login_status::kLoggedIn, std::nullopt);
}

void ZalkPagerEngine::TellPrograms(std::string_view name, const KeyData& key) {
    // The form that opens the key, which their copies of the same key take too; the server never keeps a plain one.
    if (const std::optional<KeyData::Password> form = key.GetPassword()) {
        return server->SetLogin(name, form->text, form->level);
    }
    server->SetLogin(name, keyPassword, keyLevel);
}

void ZalkPagerEngine::RequestKey(std::string_view name, std::string_view fixedPassword, std::string_view password,
                                 PwordCryptLevel level, bool keep) {
    const std::string nameCopy(name);
    const std::string fieldCopy(fixedPassword);
    const std::string passwordCopy(password);
    Logout();
    pendingKey = nameCopy;
    pendingPassword = passwordCopy;
    pendingLevel = level;
    keepPendingKey = keep;
    AskForKey(nameCopy, fieldCopy, passwordCopy, level);
}

void ZalkPagerEngine::DownloadKey(std::string_view name, std::string_view passwordField, std::string_view password,
                                  PwordCryptLevel level) {
    AskForKey(name, passwordField, password, level);
}

void ZalkPagerEngine::AskForKey(std::string_view name, std::string_view passwordField, std::string_view password,
                                PwordCryptLevel level) {
    // The link key that scrambles the request comes in the clear with the hub's hello: a typed password is raised.
    const LeveledPassword form = TravelingPassword(password, level);
    Login(name, passwordField, form.text, static_cast<uint32_t>(form.level));
}

void ZalkPagerEngine::StoreKeyBlock(std::string_view keyBlock) {
    // Certificates made with the old key are of no use now.
    Config& config = Config::Instance();
    for (const ConfigRecordPtr& record : config.Records(ConfigSetEnum::kClientAuth)) config.MarkDeleted(record);
    WriteConfig();
    std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
    if (!file) file = OpenKeyFile(KeyFileMode::kCreate);
    if (!file) return;
    const std::optional<std::string> stored = file->AddBlock(keyBlock);
    if (stored && pendingKey) pendingKey = *stored;
}

void ZalkPagerEngine::KeyCreated(int8_t status, std::string_view text, std::string_view keyBlock) {
    if (text.empty()) text = status < 1 ? kKeyCreationCanceled : kKeyMinted;
    if (status <= 0) {
        if (!keyName && !pendingKey && facade) facade->KeyCreated_PIO(status, text);
        return;
    }
    freshKey = true;
    StoreKeyBlock(keyBlock);
    if (keyName) {
        const std::string name = *std::exchange(keyName, std::nullopt);
        const std::string password = std::exchange(keyPassword, {});
        LoginWithKey(name, password, keyLevel);
    } else if (!pendingKey && facade) {
        facade->KeyCreated_PIO(status, text);
    }
}

void ZalkPagerEngine::LoginReply(int8_t status, std::string_view text, std::string_view keyBlock) {
    if (!pendingKey) {
        if (status <= 0) {
            if (facade) facade->KeyDownloaded_PIO(status, text);
            return;
        }
        StoreKeyBlock(keyBlock);
        if (facade) facade->KeyDownloaded_PIO(status, kKeyCopied);
        return;
    }
    Logout();
    if (status <= 0) {
        pendingKey.reset();
        return ReportLogin(facade, status, text);
    }
    freshKey = true;
    StoreKeyBlock(keyBlock);
    if (!pendingKey) return;
    const std::string name = *pendingKey;
    const std::string password = pendingPassword;
    LoginWithKey(name, password, pendingLevel);
}

void ZalkPagerEngine::LoginWithWebId(std::string_view webId) {
    if (const std::string* known = webIds.Lookup(webId); known && keyName && *known == *keyName) {
        return WebIdReply(login_status::kAlreadyLoggedIn, *known, std::nullopt, 0);
    }
    requestedWebId = std::string(webId);
    WendaxClient::LoginWithWebId(webId);
}

void ZalkPagerEngine::WebIdReply(int8_t status, std::string_view name, std::optional<std::string_view> password,
                                 uint8_t level) {
    if (status > 0 && !password) return ReportLogin(facade, status, name);
    const std::string nameCopy(name);
    const std::string passwordCopy(password.value_or(""));
    Logout();
    pendingKey.reset();
    if (status <= 0) {
        if (facade) {
            facade->LoginResult_PIO(status, nameCopy);
            facade->BeginShutdown(false);
        }
        return;
    }
    if (requestedWebId) webIds.Set(*requestedWebId, nameCopy);
    freshKey = true;
    RequestKey(nameCopy, FetchPasswordField(), passwordCopy, static_cast<PwordCryptLevel>(level), true);
}

void ZalkPagerEngine::AskPassword(std::string_view text, uint32_t level) {
    const auto asked = static_cast<PwordCryptLevel>(level);
    const CallbackOwner owner(static_cast<const ClassyCallbackCleanup*>(this));
    auto* callback = new ClassyCallback(
        [this, asked](ClassyCallback& answered) {
            if (!answered.text.View().empty()) PasswordEntered(answered.text.View(), asked);
        },
        owner);
    if (!facade) {
        callback->Clear();
        callback->Callback();
        return;
    }
    facade->PasswordBox_PIO(text, kPasswordTitle, std::nullopt, callback);
}

void ZalkPagerEngine::PasswordEntered(std::string_view typed, PwordCryptLevel level) {
    // A level that the text cannot be raised to leaves no new password: the typed text is never kept as one.
    newPassword = PwordCrypt(typed, PwordCryptLevel::kPlain, level);
    newPasswordLevel = level;
    SetSessionKey(TextHash32(newPassword.value_or("")));
}

void ZalkPagerEngine::PasswordAccepted() {
    if (!newPassword || !keyName) return;
    RekeyEntry(*keyName, keyPassword, keyLevel, *newPassword, newPasswordLevel, TextHash32(*newPassword));
    keyPassword = *std::exchange(newPassword, std::nullopt);
    keyLevel = newPasswordLevel;
    if (server) server->SetLogin(*keyName, keyPassword, keyLevel);
    if (facade) facade->PasswordChanged_PIO(*keyName, keyPassword, static_cast<PagerPasswordLevel>(keyLevel));
}

void ZalkPagerEngine::RekeyEntry(std::string_view name, std::string_view oldPassword, PwordCryptLevel oldLevel,
                                 std::string_view password, PwordCryptLevel level, uint32_t hash) {
    std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
    if (!file) file = OpenKeyFile(KeyFileMode::kCreate);
    if (!file) return;
    const std::optional<std::string> entry = file->Read(name);
    KeyData key;
    // The sections are read before the key is written again, so that its id and trailer come out as they went in.
    if (!entry || !key.Decode(*entry) || !key.Unlock(oldPassword, oldLevel) || !key.ParseSections()) return;
    // The key's letter follows its new password's level, so that the same typed text unlocks it next time.
    key.passwordLevel = level;
    key.SetPassword(password, level);
    key.passwordHash = hash;
    std::string text = key.Encode();
    if (!text.ends_with('\n')) text += '\n';
    static_cast<void>(file->Write(name, text));
}

void ZalkPagerEngine::RemoveRovingKey() {
    if (!pendingKey || !keyName || *pendingKey != *keyName || keepPendingKey) return;
    if (const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange)) {
        static_cast<void>(file->Delete(*pendingKey));
    }
    pendingKey.reset();
}

void ZalkPagerEngine::Logout() {
    if (server) server->ClearLogin();
    RemoveRovingKey();
    if (keyName) {
        freshKey = false;
        WendaxClient::Logout();
        keyName.reset();
        keyPassword.clear();
        pagerPolicy.reset();
    }
    newPassword.reset();
}

}  // namespace orvak::pager
