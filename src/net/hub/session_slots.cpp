/*
 * Sorts hub text into notice lines and boxes.
 */
#include "net/hub/session_slots.h"

#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kHtmlPrefix = "<html>";
constexpr std::string_view kHubTitle = "ORVAK Hub";

}  // namespace

void HubSessionSlots::HubText(int32_t /*target*/, std::string_view text, uint8_t /*flag*/) {
    // The prefix matches in either case: "<HTML>Hi" becomes the line "Hi".
    if (text.size() >= kHtmlPrefix.size() && EqualsNoCase(text.substr(0, kHtmlPrefix.size()), kHtmlPrefix)) {
        Puts(std::string(text.substr(kHtmlPrefix.size())) + "\n");
        return;
    }
    // No callback is passed, so nothing here waits for an answer.
    Prompt(text, kHubTitle, {}, 0, nullptr);
}

}  // namespace orvak
