#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/keys/key_data.h"
#include "net/keys/passwords.h"

namespace orvak::client {

/// The keys of the user's key file, and the one the player is using: opened (decoded), then unlocked with its
/// password. The names are read again whenever the file has changed, since other programs share it; the current key
/// stays current while its name is still there. A changed key is written back when it is closed.
///
/// Results go to the front end's key-file notice as well as to the caller. Client thread only.
class KeyList {
public:
    static constexpr uint16_t kNoKey = 0xFFFF;

    /// Empty when the index is out of range.
    std::string GetKeyName(uint16_t index);
    /// The first key whose name has the same canonical form, or `kNoKey`. A final ".N" picks the N-th of that name.
    uint16_t FindKeyIndex(std::string_view name);
    /// The indexes of the keys that `accept` takes.
    std::vector<uint16_t> FindMatching(const std::function<bool(std::string_view name)>& accept);
    const std::vector<std::string>& Names();
    /// The key a bare empty line at the key prompt stands for.
    std::string DefaultKeyName();

    [[nodiscard]] bool OpenEntry(uint16_t index);
    /// False only for a wrong password. Without a password the key is unlocked as one that has none.
    [[nodiscard]] bool UnlockCurrent(std::optional<std::string_view> password);
    bool NeedsPassword() const;
    /// Writes back a changed key, deletes a temporary one, and forgets it.
    void CloseCurrent();
    /// Forgets everything.
    void Close();

    bool HasCurrent() const { return current != kNoKey; }
    uint16_t Current() const { return current; }
    std::string CurrentName();
    const KeyData& CurrentKey() const { return key; }
    bool IsUnlocked() const { return unlocked; }

    /// True when the key was deleted.
    [[nodiscard]] bool DeleteKey(std::string_view name);
    /// The index of the stored key, or nothing when the block was not stored.
    std::optional<uint16_t> AddKeyText(std::string_view block);
    /// Keeps a key that the key file cannot take until the client closes, after the file's own keys, under the name.
    void HoldKey(std::string_view name, std::string body);
    /// A new password for the current key, written back when the key is closed.
    void SetPassword(std::string_view password, PwordCryptLevel level);
    /// The password that the hub accepted for the current key, with its hash: the key keeps it, the client holds
    /// it at its level from now on, and it is written back when the key is closed.
    void StorePassword(uint32_t hash, std::string_view password, PwordCryptLevel level);

    /// The password of a login with a key of the hub, for the key that the hub sends back.
    void SetPendingLogin(std::string_view password, PwordCryptLevel level);
    /// Opens a key that the hub sent: it leaves the key file when it is closed, unless `keep` was set, and it is
    /// unlocked with the pending password. Whether it was opened; `IsUnlocked` tells whether it was unlocked.
    [[nodiscard]] bool OpenNetworkKey(uint16_t index);
    PwordCryptLevel KeyPasswordLevel(std::string_view name);

    /// The level of the password texts that a scripted login passes.
    PwordCryptLevel heldLevel = PwordCryptLevel::kPlain;
    /// Set before a network key that must stay in the file arrives.
    bool keep = false;
    /// The key prompt took the player's key from the hub by name, not from the key file. A client in this network
    /// mode trusts fewer of the links that worlds offer.
    bool networkMode = false;
    bool InLocalMode() const { return !networkMode; }

private:
    void RefreshIfNeeded();
    void Reload();
    /// The body of the key at that index of `names`, from the key file or as held here.
    std::optional<std::string> ReadEntry(uint16_t index) const;
    void SaveCurrent();

    uint16_t current = kNoKey;
    std::string currentName;
    bool temporary = false;
    bool changed = false;
    bool unlocked = false;
    KeyData key;
    struct PendingLogin {
        std::string password;
        PwordCryptLevel level = PwordCryptLevel::kPlain;
    };
    std::optional<PendingLogin> pendingLogin;

    /// The keys kept here alone, by name, with their bodies as the key file would hold them.
    std::vector<std::pair<std::string, std::string>> heldKeys;
    std::vector<std::string> names;
    bool stale = true;
    uint32_t fileSize = 0;
};

}  // namespace orvak::client
