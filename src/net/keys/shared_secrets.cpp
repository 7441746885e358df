#include "net/keys/shared_secrets.h"

#include "utils/settings/settings.h"

namespace orvak {

std::string KeyMessageKey() {
    return GetConfig("key-message-key", "q7Vd2kXo", ConfigSetEnum::kOrvak);
}

std::string PasswordSalt() {
    return GetConfig("password-salt", "Ok", ConfigSetEnum::kOrvak);
}

std::string GuestCheckPrefix() {
    return GetConfig("guest-prefix", "Guest", ConfigSetEnum::kOrvak);
}

}  // namespace orvak
