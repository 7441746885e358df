#include "client/connection/key_list.h"

#include <utility>

#include "api/zalk_client.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/keys/key_file.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"

namespace orvak::client {
namespace {

constexpr std::string_view kCannotReadKeyFile = "Cannot read key file!";
constexpr std::string_view kCorruptKeyFile = "Corrupt key file!";
constexpr std::string_view kIncorrectPassword = "Incorrect password.\n";
constexpr std::string_view kUnreadableKeyData = "Failed to read key data.\n";
/// The marker of a key that has no password.
constexpr char kNoPasswordMark = 'N';

/// A password longer than a digest holds a digest form, a separator and a hash form, one after the other.
constexpr size_t kDigestLength = 32;
constexpr size_t kSecondFormStart = 33;

enum class KeyNotice : int { kFileError = -1, kFailed = 0, kOk = 1 };

void Notify(KeyNotice status, std::optional<std::string_view> text) {
    if (ZalkClient* front = FrontEnd()) front->KeyFileNotice_CIO(static_cast<int>(status), text);
}

/// The name without a final ".N", and N.
std::pair<std::string_view, std::optional<uint32_t>> SplitIndexSuffix(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return {name, std::nullopt};
    const ParsedNumber<uint32_t> number = ParseU32(name.substr(dot + 1));
    if (number.length != name.size() - dot - 1) return {name, std::nullopt};
    return {name.substr(0, dot), number.value};
}

/// Deletes the login certificates made with the keys of before, which no world would take any more.
void ClearCertificateSettings() {
    Config& config = Config::Instance();
    for (const ConfigRecordPtr& record : config.Records(ConfigSetEnum::kClientAuth, ConfigLevel::kUser)) {
        config.MarkDeleted(record);
    }
    static_cast<void>(WriteConfig());
}

std::optional<KeyFile> OpenForChange() {
    std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
    return file ? file : OpenKeyFile(KeyFileMode::kCreate);
}

}  // namespace

void KeyList::RefreshIfNeeded() {
    if (stale || names.empty() || KeyFileSize() != fileSize) Reload();
}

void KeyList::Reload() {
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kRead);
    names = file ? file->ListNames() : std::vector<std::string>();
    for (const auto& [name, body] : heldKeys) names.push_back(name);
    fileSize = KeyFileSize();
    stale = false;
    if (current == kNoKey) return;
    current = kNoKey;
    for (size_t index = 0; index < names.size(); ++index) {
        if (names[index] == currentName) current = static_cast<uint16_t>(index);
    }
}

const std::vector<std::string>& KeyList::Names() {
    RefreshIfNeeded();
    return names;
}

std::string KeyList::GetKeyName(uint16_t index) {
    RefreshIfNeeded();
    return index < names.size() ? names[index] : std::string();
}

std::string KeyList::CurrentName() {
    RefreshIfNeeded();
    return HasCurrent() ? currentName : std::string();
}

std::string KeyList::DefaultKeyName() {
    if (HasCurrent()) return CurrentName();
    RefreshIfNeeded();
    return names.empty() ? std::string() : names.front();
}

std::vector<uint16_t> KeyList::FindMatching(const std::function<bool(std::string_view name)>& accept) {
    RefreshIfNeeded();
    std::vector<uint16_t> found;
    for (size_t index = 0; index < names.size(); ++index) {
        if (accept(names[index])) found.push_back(static_cast<uint16_t>(index));
    }
    return found;
}

uint16_t KeyList::FindKeyIndex(std::string_view name) {
    const auto sameKey = [](std::string_view wanted) {
        return [canonical = KeyFileName(wanted)](std::string_view name) { return KeyFileName(name) == canonical; };
    };
    const std::vector<uint16_t> whole = FindMatching(sameKey(name));
    if (!whole.empty()) return whole.front();
    const auto [base, place] = SplitIndexSuffix(name);
    if (!place) return kNoKey;
    const std::vector<uint16_t> named = FindMatching(sameKey(base));
    return *place < named.size() ? named[*place] : kNoKey;
}

bool KeyList::OpenEntry(uint16_t index) {
    if (HasCurrent()) CloseCurrent();
    RefreshIfNeeded();
    if (index >= names.size()) return false;
    current = index;
    currentName = names[index];
    unlocked = false;

    const std::optional<std::string> entry = ReadEntry(index);
    if (!entry) {
        Notify(KeyNotice::kFileError, kCannotReadKeyFile);
        return false;
    }
    key = KeyData();
    if (!key.Decode(*entry)) {
        Notify(KeyNotice::kFileError, kCorruptKeyFile);
        return false;
    }
    return true;
}

std::optional<std::string> KeyList::ReadEntry(uint16_t index) const {
    const size_t fileKeys = names.size() - heldKeys.size();
    if (index >= fileKeys) return heldKeys[index - fileKeys].second;
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kRead);
    return file ? file->Read(names[index]) : std::nullopt;
}

void KeyList::HoldKey(std::string_view name, std::string body) {
    heldKeys.emplace_back(name, std::move(body));
    stale = true;
}

bool KeyList::UnlockCurrent(std::optional<std::string_view> password) {
    std::string_view text = password.value_or("");
    PwordCryptLevel level = heldLevel;
    if (text.size() >= kSecondFormStart) {
        // Only a digest-level text carries two forms; a plain password of any length is used as it stands.
        const PwordCryptLevel own = KeyPasswordLevel(currentName);
        if (own == PwordCryptLevel::kCrypt && level == PwordCryptLevel::kDigest) {
            level = PwordCryptLevel::kCrypt;
            text = text.substr(kSecondFormStart);
        } else if (level == PwordCryptLevel::kDigest) {
            text = text.substr(0, kDigestLength);
        }
    }
    if (!key.Unlock(text, level)) {
        Notify(KeyNotice::kFailed, kIncorrectPassword);
        if (password) FrontEndPuts(kIncorrectPassword);
        return false;
    }
    unlocked = true;
    if (!key.ParseSections()) {
        // The password was right, so it is not asked again; the hub link stays as it was.
        Notify(KeyNotice::kFailed, kUnreadableKeyData);
        InternalBugPrinter("Failed to read key data\n");
        return true;
    }
    // An unlocked key is the player's on the hub too.
    if (ZalkClientCore* client = TheClient()) client->hub->UseKey(currentName, text, level);
    Notify(KeyNotice::kOk, std::nullopt);
    return true;
}

bool KeyList::NeedsPassword() const {
    return key.headerByte != kNoPasswordMark;
}

void KeyList::CloseCurrent() {
    if (!HasCurrent()) return;
    if (temporary) {
        RefreshIfNeeded();
        if (const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange)) {
            static_cast<void>(file->Delete(currentName));
        }
        temporary = false;
        changed = false;
        stale = true;
    }
    if (changed) SaveCurrent();
    current = kNoKey;
    currentName.clear();
    unlocked = false;
    key = KeyData();
}

void KeyList::SaveCurrent() {
    const size_t fileKeys = names.size() - heldKeys.size();
    if (current >= fileKeys && current < names.size()) {
        heldKeys[current - fileKeys].second = key.Encode();
        changed = false;
        return;
    }
    const std::optional<KeyFile> file = OpenForChange();
    if (file && file->Write(currentName, key.Encode())) changed = false;
    stale = true;
}

void KeyList::Close() {
    CloseCurrent();
    heldKeys.clear();
    names.clear();
    stale = true;
    fileSize = 0;
    temporary = false;
    keep = false;
    changed = false;
    heldLevel = PwordCryptLevel::kPlain;
    pendingLogin.reset();
}

bool KeyList::DeleteKey(std::string_view name) {
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
    if (!file) return false;
    const bool deleted = file->Delete(name);
    Reload();
    return deleted;
}

std::optional<uint16_t> KeyList::AddKeyText(std::string_view block) {
    ClearCertificateSettings();
    const std::optional<KeyFile> file = OpenForChange();
    const std::optional<std::string> name = file ? file->AddBlock(block) : std::nullopt;
    if (!name) return std::nullopt;
    stale = true;
    const uint16_t index = FindKeyIndex(*name);
    if (index != kNoKey && index == current) {
        const bool wasTemporary = temporary;
        // The key is read anew, and stays in the file or leaves it as before.
        temporary = false;
        const bool opened = OpenEntry(index);
        temporary = wasTemporary;
        if (!opened || !UnlockCurrent(std::nullopt)) {
            FrontEndPuts("Re-opening key.\n");
            if (ZalkClientCore* client = TheClient()) client->console.SetPromptState(PromptState::kPassword);
        }
    }
    return index;
}

void KeyList::SetPassword(std::string_view password, PwordCryptLevel level) {
    key.SetPassword(password, level);
    changed = true;
}

void KeyList::StorePassword(uint32_t hash, std::string_view password, PwordCryptLevel level) {
    key.SetPassword(password, level);
    key.passwordHash = hash;
    heldLevel = level;
    RefreshIfNeeded();
    changed = true;
}

void KeyList::SetPendingLogin(std::string_view password, PwordCryptLevel level) {
    pendingLogin = PendingLogin{.password = std::string(password), .level = level};
}

bool KeyList::OpenNetworkKey(uint16_t index) {
    const std::optional<PendingLogin> login = std::exchange(pendingLogin, std::nullopt);
    if (!OpenEntry(index)) return false;
    temporary = !keep;
    keep = false;
    const PwordCryptLevel held = heldLevel;
    if (login) heldLevel = login->level;
    const bool opened = UnlockCurrent(login ? std::optional<std::string_view>(login->password) : std::nullopt);
    heldLevel = held;
    if (!opened && !unlocked) InternalBugPrinter("Password failed to decrypt roving key\n");
    return true;
}

PwordCryptLevel KeyList::KeyPasswordLevel(std::string_view name) {
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kRead);
    const std::optional<std::string> entry = file ? file->Read(name) : std::nullopt;
    KeyData decoded;
    if (!entry || !decoded.Decode(*entry)) return PwordCryptLevel::kPlain;
    return decoded.passwordLevel;
}

}  // namespace orvak::client
