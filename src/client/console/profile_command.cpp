// The debug prompt's "profile": the world's profile of its procs, or the client's own display list.

#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

constexpr uint32_t kVersionWithProfileMessage = 364;
constexpr std::string_view kDisplayListType = "mapicons";

}  // namespace

void ZalkClientCore::RunProfileCommand(std::string_view words) {
    std::optional<bool> switchOn;
    bool clear = false;
    std::string type;
    while (!words.empty()) {
        const std::string word = UnquoteCommandWord(FirstCommandWord(words).text);
        words = SkipCommandWordAndSpace(words);
        if (word == "on") {
            switchOn = true;
        } else if (word == "off") {
            switchOn = false;
        } else if (word == "clear") {
            clear = true;
        } else if (type.empty()) {
            type = word;
        }
    }
    if (type.empty() && connection.serverVersion >= kVersionWithProfileMessage) {
        if (switchOn) return RequestServerProfile(*switchOn ? "on" : "off", false);
        return RequestServerProfile(std::nullopt, clear);
    }
    if (type == kDisplayListType) {
        // Only a world's administrator may look at it, and the client does not build display lists yet.
        return FrontEndPuts("The display list is not built by this client yet.\n");
    }
    std::string topic = "?debug=profile";
    if (!type.empty()) topic += StrCat("&type=", type);
    if (switchOn) topic += StrCat("&switch=", *switchOn ? "on" : "off");
    if (clear) topic += "&clear=1";
    connection.Send(to_server::ClientTopic{topic});
}

void ZalkClientCore::RequestServerProfile(std::optional<std::string_view> mode, bool clear) {
    connection.Send(to_server::ProfileRequest{.command = mode.value_or(""), .clear = clear});
}

}  // namespace orvak::client
