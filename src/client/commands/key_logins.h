#pragma once

#include <string>
#include <string_view>

#include "net/keys/passwords.h"

namespace orvak::client {

class ZalkClientCore;

inline constexpr std::string_view kGuestKeyName = "Guest";

/// The password of the guest key: the setting "guest-password" of the client's settings, "Guest" when there is none.
std::string GuestPassword();
/// The guest key's block for the key file, locked with the guest password.
std::string GuestKeyBlock();
/// A key that no hub issued, by which the worlds of this computer know the player: letters, digits, spaces, '-'
/// and '_', up to the key file's length of a name, and no guest's name.
bool IsLocalKeyName(std::string_view name);
/// Its block for the key file, without a password yet.
std::string LocalKeyBlock(std::string_view name);
/// Adds the guest key to the key file when it is not there. Where the key file cannot take it, the client keeps the
/// key until it closes, and the player is told so.
void AddGuestKeyIfMissing(ZalkClientCore& client);

/// Opens and unlocks a key of the key file through the key prompt, as a person would type it; the password is
/// handed to the password prompt itself, so that no password is ever taken for a command. True when it was accepted.
bool LoginWithKey(ZalkClientCore& client, std::string_view key, std::string_view password, PwordCryptLevel level);
bool LoginWithRovingKey(ZalkClientCore& client, std::string_view key, std::string_view domain,
                        std::string_view password, bool download, PwordCryptLevel level);

}  // namespace orvak::client
