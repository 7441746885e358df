/*
 * Answers a browser's request for a resource, a page or an icon frame, and passes clicked
 * hyperlinks on to the game. ServeResourceRoute first settles whether the link may ask at all,
 * then picks a handler by how the path starts. A resource asked for by name or id is not sent at
 * once: the browser is redirected to an address under "/cache/" made from the CRC, and the data
 * goes out when it asks for that. HTML and plain text take one more redirect, to a registered page
 * under "/html/".
 */
#include "server/links/web/resource_routes.h"

#include <charconv>

#include "net/http/mime_types.h"
#include "net/links/net_msg.h"
#include "server/links/web/html_pages.h"
#include "server/links/web/http_server_link.h"
#include "server/links/web/icon_frame_route.h"
#include "server/links/web/web_client_params.h"
#include "server/model/tables/web_images.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "utils/files/paths.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

/// Seconds for which a browser may keep what it fetched.
constexpr uint32_t kMainLifetime = 6048000;
// One day, for resources whose id is at or past MainCount().
constexpr uint32_t kDynamicLifetime = 86400;

constexpr std::string_view kHtmlRoute = "/html/";
constexpr std::string_view kCacheRoute = "/cache/";
constexpr std::string_view kIconRoute = "/icon/";
constexpr std::string_view kResourceRefStart = "/[0xc";
constexpr std::string_view kPageToken = "b";

std::string_view BeforeQuery(std::string_view path) {
    return path.substr(0, std::min(path.find('?'), path.size()));
}

std::string_view WithoutLeadingSlashes(std::string_view text) {
    while (text.starts_with('/')) text.remove_prefix(1);
    return text;
}

/// The decimal number at the start, if there is one that fits.
std::optional<uint32_t> LeadingNumber(std::string_view text, int base = 10) {
    uint32_t number = 0;
    // Reading stops at the first character that is no digit, so "12.html" gives 12. A sign, a
    // space or a "0x" in front gives nothing, and so does 4294967296, which is too large for 32
    // bits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return number;
}

/// The browsers of the players at this address, other than the asking link's own client.
std::vector<ServerClient*> BrowsersAt(const ServerClient& asker) {
    std::vector<ServerClient*> browsers;
    ForEachClient([&](ServerClient& client) {
        // Players who share one address are all listed, so a caller that needs a single player
        // must check the count.
        if (client.index != asker.index && client.kindBits.Has(ConnectionKind::kWeb) &&
            client.address == asker.address) {
            browsers.push_back(&client);
        }
    });
    return browsers;
}

// Compares the route with the values of the web client parameters, not their names, ignoring case
// and leading slashes: the value "res/a.js" matches "/Res/A.js".
bool NamesClientFile(std::string_view route) {
    const std::string_view asked = WithoutLeadingSlashes(route);
    for (const QueryParam& parameter : WebClientParameters()) {
        if (EqualsNoCase(asked, WithoutLeadingSlashes(parameter.value))) return true;
    }
    return false;
}

/// A hyperlink that the player clicked in a page goes to the game as a topic of the player's own, but only when it is
/// plain whose player that is. The topic has what the player has, so a player who is the host's own program takes it
/// only from a request that is one too: not from another user's program, nor from a page of another site.
void ForwardTopic(const ServerClient& asker, std::string_view topic) {
    std::vector<ServerClient*> players = BrowsersAt(asker);
    // Clients that have not logged in are dropped before counting, so they cannot make the choice
    // of player unclear. With no player left, or with two, the topic is dropped without a word.
    std::erase_if(players, [](const ServerClient* client) { return !client->IsLoggedIn(); });
    if (players.size() != 1) return;
    if (IsHostsOwnProgram(*players.front()) && !IsHostsOwnProgram(asker)) return;
    NetMsg message(MessageType::kClientTopic);
    message.PutString(topic);
    ForwardToWebClient(message, players.front()->index);
}

/// The browser whose page this is, by the token in its address, when the request comes from that browser's address:
/// its head is its own, and may hold a script.
const ServerClient* PageOwner(std::string_view path, const ServerClient& asker) {
    const size_t query = path.find('?');
    if (query == std::string_view::npos) return nullptr;
    QueryParams parameters;
    parameters.ParseParamStr(path.substr(query + 1));
    const std::string_view token = parameters.GetParam(kPageToken);
    // An empty token has to stop here, or it would match a browser whose webPageToken is empty.
    if (token.empty()) return nullptr;
    const ServerClient* owner = nullptr;
    ForEachClient([&](const ServerClient& client) {
        if (client.kindBits.Has(ConnectionKind::kWeb) && client.webPageToken == token) owner = &client;
    });
    return owner && owner->address == asker.address ? owner : nullptr;
}

void ServePage(HttpServerLink& link, HtmlPage& page, std::string_view path) {
    page.lastUse = std::time(nullptr);
    const ServerClient* asker = link.Client();
    const ServerClient* owner = asker ? PageOwner(path, *asker) : nullptr;
    std::string text =
        owner ? PageForBrowser(page, owner->webPageAddress, owner->webPageHead) : PageForBrowser(page, {}, {});
    // The text can differ from one asker to the next, as the owner's copy holds its own head, so
    // the browser is told not to keep it.
    link.ReplyWithBody({.contentType = GetMimeType(AsBytes(text), RscType::kOther, page.name),
                        .mayCompress = true,
                        .fileName = page.name,
                        .cacheControl = std::string(kNeverKept)},
                       std::move(text));
}

/// "/html/12.html" names the page 12 when that is its name.
HtmlPage* FindPage(std::string_view path) {
    const std::string_view name = BeforeQuery(path.substr(kHtmlRoute.size()));
    const std::optional<uint32_t> id = LeadingNumber(name);
    // The digits must be followed directly by a dot: "12" and "12a.html" both name no page.
    const size_t digits = name.find_first_not_of("0123456789");
    if (!id || digits == std::string_view::npos || name[digits] != '.') return nullptr;
    HtmlPage* page = WebPages().FindById(*id);
    // The number alone is not enough: "/html/12.txt" does not find a page whose name is "12.html".
    return page && EqualsNoCase(page->name, name) ? page : nullptr;
}

void RedirectToPage(HttpServerLink& link, std::string_view page) {
    const std::string path = StrCat(kHtmlRoute, page);
    link.ReplyRedirect(path, path + "\r\n");
}

/// The resource's data as the browser is to have it.
void ServeCacheEntry(HttpServerLink& link, Cache& cache, const CacheEntry& entry, uint32_t lifetime) {
    const std::optional<std::vector<uint8_t>> data = cache.ReadContents(entry);
    if (!data) return link.ReplyServerError();
    const std::string_view text = AsText(*data);
    const char* type = GetMimeType(*data, entry.type, entry.name);
    // A string_view must not be built from a null pointer, so an unknown type becomes empty text,
    // which matches none of the cases below.
    const std::string_view typeText = type ? type : "";
    const ServerClient* asker = link.Client();
    const std::string holder = asker ? PageHolderOf(*asker) : "";
    if (typeText == "text/html") {
        return RedirectToPage(link, RegisterHtmlPage(text, ".html", entry.crc, false, holder));
    }
    if (typeText == "text/plain") {
        // The text is encoded before it is wrapped, so markup characters in it show as text
        // instead of acting as tags.
        const std::string page = StrCat("<pre>", StringEditor().AddHtmlEncoded(text).View(), "</pre>");
        return RedirectToPage(link, RegisterHtmlPage(page, ".html", entry.crc, false, holder));
    }
    std::string body(text);
    // Inside the function, names that the script declares at its top level are local and do not
    // reach the page's global scope.
    if (typeText == "text/javascript") body = StrCat("orvak.fixjs(function(){\n", body, "\n});");
    link.ReplyWithBody({.contentType = type,
                        .mayCompress = StartsWithNoCase(typeText, "text/"),
                        .fileName = entry.name,
                        .cacheControl = StrFormat("Cache-Control: public, max-age=%u", lifetime),
                        .stampsTime = true},
                       std::move(body));
}

/// "/cache/" and a CRC, perhaps with an extension. Reached from a name, it is only checked and redirected to.
void ServeCache(HttpServerLink& link, std::string_view path, bool isRedirect) {
    const std::optional<uint32_t> crc = LeadingNumber(path.substr(kCacheRoute.size()));
    if (!crc || *crc == kNoCrc) return link.ReplyNotFound();
    RscTable& resources = *world.resources;
    const RscId id = resources.FindId(*crc);
    // An id below MainCount() gets the long lifetime, and so does a CRC that has no id in the
    // table.
    const uint32_t lifetime = id != kNoRscId && id >= resources.MainCount() ? kDynamicLifetime : kMainLifetime;
    InCache<CacheEntry> found;
    const auto fromBrowserCache = [&] {
        if (CacheEntry* entry = resources.FlashCache().FindByCrc(*crc)) found = {entry, &resources.FlashCache()};
    };
    // Both ways look in both places and differ in which one wins: the browser cache when data is
    // to be sent, the resource table when the path is only checked.
    if (!isRedirect) fromBrowserCache();
    if (!found) found = resources.FindEntryByCrc(*crc);
    if (!found && isRedirect) fromBrowserCache();
    if (!found) return link.ReplyNotFound();
    // The CRC names the content, so a changed resource gets another address and a copy the browser
    // kept under the old one does no harm.
    if (isRedirect) return link.ReplyRedirect(path);
    if (PlainRscType(found->type) == RscType::kIconOperations && id != kNoRscId) {
        const std::optional<uint32_t> picture = ConvertWebIcon(id);
        // Redirecting only when the CRC differs keeps an icon whose picture is itself from being
        // redirected to its own address for ever.
        if (picture && *picture != *crc) return link.ReplyRedirect(StrCat(kCacheRoute, std::to_string(*picture)));
    }
    ServeCacheEntry(link, *found.cache, *found.item, found.cache == &resources.FlashCache() ? kMainLifetime : lifetime);
}

/// "/[0xc0001f]": a resource by its id, as a picture of its first frame when it is an icon.
void ServeResourceReference(HttpServerLink& link, std::string_view path, bool viaParameter);

// Turns an entry into its "/cache/" path. The file extension is added for what is not a picture
// and does no harm on the way back, since ServeCache reads just the leading number:
// "/cache/123.js" gives 123.
void RedirectToEntry(HttpServerLink& link, const CacheEntry* entry, bool viaParameter) {
    if (!entry) return link.ReplyNotFound();
    std::string path = StrCat(kCacheRoute, std::to_string(entry->crc));
    if (!IsPictureRscType(entry->type)) path += GetFileExt(entry->name);
    // The link was let in because a parameter named its file, and the redirected request is
    // checked the same way. Storing the new path as a parameter value lets NamesClientFile accept
    // it.
    if (viaParameter) SetWebClientParameter(StrCat("_redirect", std::to_string(entry->crc)), path);
    ServeCache(link, path, true);
}

void ServeResourceReference(HttpServerLink& link, std::string_view path, bool viaParameter) {
    // Cuts off the start, with its "c", and the closing bracket: "/[0xc0001f]" leaves "0001f",
    // which is 31. With nothing between them no number is read and the reply is not found.
    const std::string_view digits = path.substr(kResourceRefStart.size(), path.size() - kResourceRefStart.size() - 1);
    const std::optional<uint32_t> id = LeadingNumber(digits, 16);
    if (!id) return link.ReplyNotFound();
    if (const std::optional<uint32_t> image = IconFrameOfResource(*id)) {
        return ServeIconFrame(link, *image);
    }
    RedirectToEntry(link, world.resources->GetEntry(*id), viaParameter);
}

void ServeNamedResource(HttpServerLink& link, std::string_view path, bool viaParameter) {
    const std::string_view name = path.substr(1);
    const ServerClient* client = link.Client();
    const NamedResource* named = client ? FindNamedResource(name, client->address) : nullptr;
    // A resource named for this client's address wins over the world's own of that name. If its
    // CRC is no longer found, the lookup by name takes over.
    const InCache<CacheEntry> offered = named ? world.resources->FindEntryByCrc(named->crc) : InCache<CacheEntry>();
    RedirectToEntry(link, offered ? offered.item : FindResourceByName(name), viaParameter);
}

}  // namespace

const CacheEntry* FindResourceByName(std::string_view name) {
    RscTable& resources = *world.resources;
    const auto byName = [&](std::string_view asked) -> const CacheEntry* {
        const RscId id = resources.FindIdByName(asked);
        return id == kNoRscId ? nullptr : resources.GetEntry(id);
    };
    if (const CacheEntry* entry = byName(name)) return entry;
    std::string backslashed(name);
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    if (const CacheEntry* entry = byName(backslashed)) return entry;
    // For "sound/hit.ogg" the tries are that name, "sound\hit.ogg" and last "hit.ogg". A name
    // without a slash has no last part to try.
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? nullptr : byName(name.substr(slash + 1));
}

void ForwardToWebClient(NetMsg& message, ClientId index) {
    ServerClient* client = GetServerClient(index);
    // The message is dropped when the client has gone or has no link.
    if (client && client->link) client->link->InjectMessage(message);
}

void ServeResourceRoute(HttpServerLink& link, std::string path) {
    const ServerClient* asker = link.Client();
    if (!asker) return link.ReplyServerError();
    bool viaParameter = false;
    if (!link.IsConfirmed()) {
        // The scripts must be loaded before NamesClientFile is asked, as they fill in the
        // parameters it reads.
        LoadWebClientScripts();
        if (NamesClientFile(BeforeQuery(path))) {
            // The link is not confirmed here, so its next request is checked again. A player's
            // browser at the same address does confirm it.
            viaParameter = true;
        } else if (!BrowsersAt(*asker).empty()) {
            link.Confirm();
        } else {
            return link.Refuse();
        }
    }

    if (path.starts_with('?')) {
        ForwardTopic(*asker, std::string_view(path).substr(1));
        // The empty reply is not to be kept, so a second click on the same hyperlink reaches the
        // server again.
        return link.ReplyRaw(
            "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Cache-Control: no-cache, no-store, max-age=0\r\n\r\n");
    }
    if (path.starts_with(kIconRoute)) return ServeIconFrame(link, LeadingNumber(path.substr(kIconRoute.size())));
    // A relative address inside a page arrives with "/html" in front. When no page has that name,
    // the prefix is cut and its last slash kept: "/html/pic.png" becomes "/pic.png", and
    // "/html/html/12.html" finds page 12 in the second round.
    for (int round = 0; round < 2 && path.starts_with(kHtmlRoute); ++round) {
        if (HtmlPage* page = FindPage(path)) return ServePage(link, *page, path);
        path.erase(0, kHtmlRoute.size() - 1);
    }
    if (path.starts_with(kCacheRoute)) return ServeCache(link, path, false);
    // Only a page's own address leads to an icon frame.
    if (path.starts_with(kIconRoute)) return link.ReplyServerError();
    path = std::string(BeforeQuery(path));
    if (StartsWithNoCase(path, kResourceRefStart) && path.ends_with(']')) {
        return ServeResourceReference(link, path, viaParameter);
    }
    ServeNamedResource(link, path, viaParameter);
}

}  // namespace orvak::server
