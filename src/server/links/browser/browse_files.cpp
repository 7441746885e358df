/*
 * Turns a file sent to a browser into an address that the browser can fetch, and sends that
 * address with a window and its options. SendBrowseFile reads what to do from the file's action,
 * then either registers a page or points into the resource cache. Pages go out through
 * SendWebPage, which adds the client's token, and cache addresses go straight to SendWebAddress.
 */
#include "server/links/browser/browse_files.h"

#include "net/http/mime_types.h"
#include "server/links/browser/flash_link.h"
#include "server/links/web/html_pages.h"
#include "server/model/world/world.h"
#include "utils/files/streams.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kBrowserWindow = ":browser";
constexpr std::string_view kOutputWindow = ":output";

// Reads from the cache by checksum when the file has one, otherwise from its open stream. Gives
// nothing when neither yields contents.
std::optional<std::string> ContentsOf(OutgoingFile& file) {
    if (file.cache) {
        CacheEntry* entry = file.cache->FindByCrc(file.crc);
        std::optional<std::vector<uint8_t>> bytes = entry ? file.cache->ReadContents(*entry) : std::nullopt;
        return bytes ? std::optional(std::string(AsText(*bytes))) : std::nullopt;
    }
    return file.file ? ReadWholeStream(file.file.get()) : std::nullopt;
}

std::string_view ExtensionOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    // The dot is kept: "a.b.txt" gives ".txt", and a name without a dot gives an empty extension.
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

/// Message 243: what the browser is to show, from the world's web server, and where.
void SendWebAddress(FlashLink& link, std::string_view address, std::string_view window, const QueryParams& options) {
    NetMsg out(MessageType::kWebPage);
    out.PutLongString(address);
    out.PutLongString(window);
    out.PutShort(static_cast<uint16_t>(options.Count()));
    for (const QueryParam& option : options) {
        out.PutLongString(option.name);
        out.PutLongString(option.value);
    }
    link.Send(out.View());
}

}  // namespace

void SendWebPage(FlashLink& link, std::string_view page, std::string_view window, const QueryParams& options) {
    const ServerClient* client = link.Client();
    const std::string_view token = client ? std::string_view(client->webPageToken) : std::string_view();
    if (token.empty()) return SendWebAddress(link, StrCat("html/", page), window, options);
    SendWebAddress(link, StrCat("html/", page, "?b=", token), window, options);
}

void SendBrowseFile(FlashLink& link, OutgoingFile file) {
    // The parameters follow the first "##" of the action. Without that mark they stay empty, no
    // action matches below, and nothing is sent.
    const size_t mark = file.action.find("##");
    QueryParams parameters;
    if (mark != std::string::npos) parameters.ParseParamStr(std::string_view(file.action).substr(mark + 2));
    const std::string action(parameters.GetParam("action"));
    std::string window(parameters.GetParam("window"));
    QueryParams options;
    options.ParseParamStr(parameters.GetParam("options"));
    // A window named among the options wins over the window parameter, and is taken out so that it
    // is not sent twice.
    if (const std::optional<std::string_view> chosen = options.FindParam("window")) {
        window = *chosen;
        options.DelParam("window");
    }

    std::string address;
    const ServerClient* client = link.Client();
    if (action == "browse_rsc") {
        // This only ties the name to the checksum for the client's address; no message goes to the
        // browser.
        if (client) InsertNamedResource(file.name, client->address, file.crc);
        return;
    }
    const std::string holder = client ? PageHolderOf(*client) : "";
    if (action == "browse_text") {
        // For this action the name field carries the text of the page itself.
        address = RegisterHtmlPage(file.name, ".html", kNoCrc, false, holder);
    } else if (action == "browse_file" || action == "output_file") {
        const InCache<CacheEntry> entry = world.resources->FindEntryByCrc(file.crc);
        const char* type = entry ? GetMimeType({}, entry->type, entry->name) : nullptr;
        // A resource that is not HTML, or whose type is unknown, is fetched by checksum. HTML must
        // become a registered page instead, as must a file that the world's resources do not hold.
        if (entry && !(type && std::string_view(type) == "text/html")) {
            address = "cache/" + std::to_string(file.crc);
        } else if (const std::optional<std::string> contents = ContentsOf(file)) {
            address = RegisterHtmlPage(*contents, entry ? ".html" : ExtensionOf(file.name), file.crc, true, holder);
        } else {
            return;
        }
        // Only output_file begins with "o" here, so a browse_file with no window falls through to
        // the browser window below.
        if (window.empty() && action.starts_with('o')) window = kOutputWindow;
    } else {
        return;
    }
    if (window.empty()) window = kBrowserWindow;
    if (address.starts_with("cache/")) return SendWebAddress(link, address, window, options);
    SendWebPage(link, address, window, options);
}

}  // namespace orvak::server
