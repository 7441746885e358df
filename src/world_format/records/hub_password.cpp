#include "world_format/records/hub_password.h"

#include "utils/bytes/digests.h"
#include "utils/strings/text_functions.h"

namespace orvak {

std::string HashHubPassword(std::string_view password) {
    constexpr std::string_view kMarker = "X";
    constexpr std::string_view kSalt = "hub";
    return StrCat(kMarker, md5(std::string_view(StrCat(kSalt, password, md5(password)))));
}

}  // namespace orvak
