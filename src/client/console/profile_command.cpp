// The debug prompt's "profile": the world's profile of its procs, or the client's own display list.

#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "platform/files/file_system.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/game_text/command_words.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

// From this world version on, a request without a type goes as a profile message; older worlds get
// it as a topic text.
constexpr uint32_t kVersionWithProfileMessage = 364;
constexpr std::string_view kDisplayListType = "mapicons";

}  // namespace

void ZalkClientCore::RunProfileCommand(std::string_view words) {
    // Unset means that neither "on" nor "off" was typed, which is not the same as switching off.
    std::optional<bool> switchOn;
    bool clear = false;
    std::string type;
    // Words may come in any order. The last of "on" and "off" wins, and the first word that is no
    // keyword becomes the type; later ones are dropped.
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
    // This type concerns the client's own list, so nothing is sent to the world, and the switch
    // and clear words have no effect.
    if (type == kDisplayListType) {
        // Only the administrator of a world built for debugging may look at it.
        if (worldSession.mayDebug) SaveDisplayList(StrCat(type, ".json"));
        return;
    }
    // Only the parts that were given are appended, in a fixed order: "clear foo on" becomes
    // "?debug=profile&type=foo&switch=on&clear=1".
    std::string topic = "?debug=profile";
    if (!type.empty()) topic += StrCat("&type=", type);
    if (switchOn) topic += StrCat("&switch=", *switchOn ? "on" : "off");
    if (clear) topic += "&clear=1";
    connection.Send(to_server::ClientTopic{topic});
}

void ZalkClientCore::SaveDisplayList(std::string_view fileName) {
    const std::string path = GetUserConfigFile(fileName);
    const std::string json = display.WorkingListJson();
    UniqueFile file;
    if (!path.empty() && platform::MakeFolders(std::string(GetPathPart(path)))) file = platform::OpenFile(path, "w");
    // A file that was never opened ends the test at once, so the write is not tried on a null
    // handle. The flush brings out errors that buffering would hide after a full count from the
    // write.
    if (!file || std::fwrite(json.data(), 1, json.size(), file.get()) != json.size() || std::fflush(file.get()) != 0) {
        InternalDebugPrinter("The display list could not be saved in %s\n", path.c_str());
    }
}

void ZalkClientCore::RequestServerProfile(std::optional<std::string_view> mode, bool clear) {
    // A missing mode is sent as an empty command.
    connection.Send(to_server::ProfileRequest{.command = mode.value_or(""), .clear = clear});
}

}  // namespace orvak::client
