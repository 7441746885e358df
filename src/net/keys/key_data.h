#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/keys/passwords.h"
#include "utils/bytes/byte_reader.h"

namespace orvak {

/// A login key as the hub issues it. Reading one takes `Decode`, `Unlock` and `ParseSections`, in that order.
class KeyData {
public:
    static constexpr uint32_t kNoKeyId = 0xFFFFFFFF;

    /// The key that guests log in with, unlocked and parsed.
    static KeyData Guest();

    [[nodiscard]] bool Decode(std::string_view text);

    /// After a failure another password may be tried.
    [[nodiscard]] bool Unlock(std::string_view password, PwordCryptLevel level);

    [[nodiscard]] bool ParseSections();

    /// The text for a key file, locked with the present password.
    std::string Encode() const;

    /// Raises it to the key's level where that can be done.
    void SetPassword(std::string_view password, PwordCryptLevel level);

    struct Password {
        std::string text;
        PwordCryptLevel level;
    };

    /// Nothing for a plain one, which is never handed out.
    std::optional<Password> GetPassword() const;

    /// Sections count from 1. A missing one is empty.
    std::string_view GetSection(uint16_t number) const;
    void SetSection(uint16_t number, std::string_view bytes) { sections[number] = bytes; }

    /// What a login sends as the player's identity.
    ByteView GetBody() const { return body; }
    void SetBody(ByteView bytes) { body.assign(bytes.begin(), bytes.end()); }

    /// Negative once the day has passed, and 0 without a stamp.
    int32_t DaysLeft() const;

    char version = 0;
    char headerByte = 0;
    PwordCryptLevel passwordLevel = PwordCryptLevel::kPlain;
    std::string prefixText;  ///< The "server: " line and the "friends: " text.
    uint16_t dayStamp = 0;
    uint32_t keyId = kNoKeyId;
    uint32_t passwordHash = 0;
    uint8_t trailerByte = 0;

private:
    void ReadPrefix(ByteReader& reader);
    void ReadSections(ByteReader& reader);
    void ReadTrailer(ByteReader reader);

    std::map<uint16_t, std::string> sections;
    std::vector<uint8_t> body;
    std::vector<uint8_t> maskedPassword;  ///< Each byte plus its index. This is the scrambling key.
    PwordCryptLevel storedLevel = PwordCryptLevel::kPlain;
};

/// "Guest", or "Guest-" and letters and digits.
bool IsGuestKeyName(std::string_view name);
/// The key of a machine that the hub does not know: "Guest-" and a number that stays with the machine, whatever the
/// case of its identifier's digits and however many zero bytes end it.
std::string MachineGuestName(std::string_view computerId);

}  // namespace orvak
