#include "net/hub/hub_session.h"

#include "utils/numbers/random.h"

namespace orvak {
namespace {

constexpr uint32_t kMinRandomWords = 2;
constexpr uint32_t kRandomWordChoices = 10;

}  // namespace

void HubSession::LogOut() {
    userId = -1;
    sessionKey = 0;
    level = 0;
    loggedIn = false;
    newsShown = false;
    keyName.clear();
    keyText.clear();
    passwordFailed = false;
    announceAnonymous = true;
    newsText.clear();
    followedGames.Clear();
}

void HubSession::ConnectionEnded() {
    ready = false;
    passwordTries = 0;
    computerIdSent = false;
}

bool HubSession::FirstShowing(std::string_view notice) {
    if (shownNotices.Lookup(notice)) return false;
    shownNotices.Set(notice, true);
    return true;
}

to_hub::HelloWords HubSession::DrawHelloWords() {
    to_hub::HelloWords hello;
    nextLinkKey = linkKey;
    const uint32_t count = static_cast<uint32_t>(RandLong()) % kRandomWordChoices + kMinRandomWords;
    for (uint32_t word = 0; word < count; ++word) {
        const auto random = static_cast<uint32_t>(RandLong());
        hello.words.push_back(random);
        nextLinkKey += random;
    }
    return hello;
}

}  // namespace orvak
