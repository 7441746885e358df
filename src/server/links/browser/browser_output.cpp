// What the world sends a browser, in the forms that the browser reads: text as HTML, pages as addresses, the client
// script as key bindings and a page.

#include <charconv>

#include "net/protocol/to_client.h"
#include "server/links/browser/browse_files.h"
#include "server/links/browser/flash_link.h"
#include "server/links/browser/skin_to_page.h"
#include "server/links/web/html_pages.h"
#include "server/model/hosting/server_log.h"
#include "server/model/world/world.h"
#include "server/players/browser/web_values.h"
#include "server/players/clients/client_table.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/checksums.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

// The window of a page whose options name none, or name an empty one.
constexpr std::string_view kBrowserWindow = ":browser";
constexpr std::string_view kOutputControl = ":output";
constexpr std::string_view kInputControl = ":input";

constexpr std::string_view kDirections[] = {"Northwest", "North",     "Northeast", "West",     "Center",
                                            "East",      "Southwest", "South",     "Southeast"};

struct GoodbyeText {
    GoodbyeReason reason;
    std::string_view text;
};

// Reasons with no entry here, such as kNoCertificate, are told to the player by their number.
constexpr GoodbyeText kGoodbyeTexts[] = {
    {GoodbyeReason::kClosed, "Connection closed."},
    {GoodbyeReason::kDied, "Connection died."},
    {GoodbyeReason::kKilled, "Server killing connection."},
    {GoodbyeReason::kDuplicateKey,
     "Another connection has been made using your login key.  This session has been terminated."},
    {GoodbyeReason::kClientTooOld, "This client is out of date and cannot connect to the server."},
    {GoodbyeReason::kTimedOut, "Connection timed out."},
    {GoodbyeReason::kAccessDenied, "Access denied."},
    {GoodbyeReason::kReadError, "Server killing connection due to network read error."},
};

std::string GoodbyeTextOf(uint8_t reason) {
    for (const GoodbyeText& known : kGoodbyeTexts) {
        if (static_cast<uint8_t>(known.reason) == reason) return std::string(known.text);
    }
    return StrFormat("Connection broken by server (error code %u)", reason);
}

/// The script that every browser's own begins with: the keys of movement, then the world's client script.
std::string BrowserScript(std::string_view worldScript, bool isOldStyle) {
    std::string script = "macro\n";
    for (const std::string_view direction : kDirections) {
        // For North the line holds North+REP+OLDSTYLE and returns a dot followed by the ToCkey
        // form of the name; with an old-style parser the key is plain North.
        script += StrCat("\t", direction, isOldStyle ? "" : "+REP+OLDSTYLE", "\treturn \".", ToCkey(direction), "\"\n");
    }
    return script + std::string(worldScript);
}

}  // namespace

// The text goes first, through Send, so that it is translated like other output. The goodbye
// itself is written as a frame, because Send would lead it back here. An empty body counts as
// reason 0.
void FlashLink::SendGoodbye(MessageView message) {
    const uint8_t reason = message.body.empty() ? 0 : message.body[0];
    Send(EncodeMessage(to_client::Text{GoodbyeTextOf(reason) + "\n"}));
    WriteFrame(message.type, message.body);
}

void FlashLink::SendText(MessageView message) {
    // The link has one printer, and a text that arrives while it is at work must not reset it
    // halfway, so such a text goes out as it is.
    if (isPrinting) return WriteFrame(message.type, message.body);
    NetMsg in(message);
    NetMsgReader reader(in);
    const std::string text(reader.GetString());
    const std::string control(reader.AtEnd() ? "" : reader.GetString());
    isPrinting = true;
    printer.Reset();
    printer.PrintText(text);
    const std::string html = printer.TakeHtml();
    isPrinting = false;

    NetMsg out(MessageType::kText);
    out.PutString(html);
    if (!control.empty()) {
        out.PutString(control);
        // The browser may ask for the text as it came, by its CRC, to show it as a page.
        std::string terminated = text;
        // The terminator counts in both the CRC and the length: "abc" is recorded with length 4.
        // HandleBrowseRequest looks the text up by both numbers and cuts it at the terminator
        // again.
        terminated += '\0';
        const uint32_t crc = Crc32Update(kCrc32Start, terminated);
        HtmlPage* record = SentOutputTexts().Find(crc, terminated);
        // A text sent before keeps its one record, and only its time of last use is renewed.
        if (!record) record = &SentOutputTexts().Insert(crc, terminated, terminated, HtmlPage::kNoHead, "");
        record->lastUse = std::time(nullptr);
        out.PutLong(crc);
        out.PutLong(static_cast<uint32_t>(terminated.size()));
    }
    WriteFrame(out.type, out.Body());
}

void FlashLink::SendBrowse(MessageView message) {
    // The options are left out where there are none, as in the answer to a browser's own request of a page.
    NetMsg in(message);
    NetMsgReader reader(in);
    const std::string document(reader.GetString());
    const std::string optionText(reader.AtEnd() ? "" : reader.GetString());
    if (!reader.Ok()) return;
    QueryParams options;
    options.ParseParamStr(optionText);
    std::string window(options.GetParam("window", kBrowserWindow));
    // An option that is present but empty, as in "window=", misses the default above and gets it
    // here.
    if (window.empty()) window = kBrowserWindow;
    options.DelParam("window");
    // No page is made of an empty document. The browser gets a zero byte and the window's name,
    // the form that SendClearControl uses for a control.
    if (document.empty()) {
        NetMsg out(MessageType::kControlObject);
        out.PutByte(0);
        out.PutString(window);
        return WriteFrame(out.type, out.Body());
    }
    const ServerClient* client = Client();
    // Taken before the page is registered, so that KeepPageBeforeLogin can tell a new page from
    // one that the table already held.
    const uint32_t firstNew = WebPages().NextId();
    const std::string page = RegisterHtmlPage(document, ".html", kNoCrc, false, client ? PageHolderOf(*client) : "");
    if (client && !client->IsLoggedIn()) KeepPageBeforeLogin(page, firstNew);
    SendWebPage(*this, page, window, options);
}

// Bounds what a browser can make the world keep before it logs in, by dropping its oldest pages
// first.
void FlashLink::KeepPageBeforeLogin(std::string_view page, uint32_t firstNew) {
    uint32_t id = 0;
    // The number is read from the leading digits of the page's name. With firstNew at 40, a page
    // numbered 40 is listed, but 38 was there before and is not this link's to remove.
    if (std::from_chars(page.data(), page.data() + page.size(), id).ec != std::errc() || id < firstNew) return;
    HtmlPageTable& pages = WebPages();
    // Pages that have expired meanwhile hold nothing.
    std::erase_if(pagesBeforeLogin, [&](uint32_t kept) { return !pages.FindById(kept); });
    pagesBeforeLogin.push_back(id);
    // Each listed id must still have its record here, which the sweep of expired pages above
    // ensures.
    const auto bytesKept = [&] {
        size_t bytes = 0;
        for (const uint32_t kept : pagesBeforeLogin) {
            const HtmlPage* record = pages.FindById(kept);
            bytes += record->source.size();
        }
        return bytes;
    };
    // The newest page stays even when it alone exceeds the byte limit, since SendBrowse is about
    // to send it.
    while (pagesBeforeLogin.size() > 1 &&
           (pagesBeforeLogin.size() > kMostPagesBeforeLogin || bytesKept() > kMostPageBytesBeforeLogin)) {
        pages.Remove(pagesBeforeLogin.front());
        pagesBeforeLogin.pop_front();
    }
}

// Disconnected calls KeepPagesOfPlayer first, which empties the list for a player in the world, so
// only pages of a browser that never logged in are removed.
void FlashLink::DropPagesBeforeLogin() {
    // Without a loaded world the ids are forgotten and the page table is left alone.
    if (!world.isLoaded) return pagesBeforeLogin.clear();
    for (const uint32_t id : pagesBeforeLogin) WebPages().Remove(id);
    pagesBeforeLogin.clear();
}

void FlashLink::RunClientScript(MessageView message) {
    // The script ends at the first zero byte, or with the body when there is none.
    const std::string_view script = AsText(message.body).substr(0, AsText(message.body).find('\0'));
    if (script.empty()) return;
    const RefPtr<FlashLink> self(this);
    scriptParser.ClearHtml();
    // The mode holds only while the script loads; the same printer also serves SendText and
    // MapTextToHtml, so it is put back at once.
    printer.SetSheetMode(FlashTextPrinter::SheetMode::kScript);
    scriptParser.LoadStyled(nullptr, BrowserScript(script, scriptParser.IsOldStyle()));
    printer.SetSheetMode(FlashTextPrinter::SheetMode::kNone);
    // The client is looked up only after the parse, and without one no page is made.
    if (ServerClient* client = Client()) SkinToWebPage(*client, scriptParser.Html());
}

void FlashLink::SendCommandText(MessageView message) {
    NetMsg in(message);
    NetMsgReader reader(in);
    // The first string is read only to reach the command behind it.
    reader.GetString();
    const std::string_view command = reader.GetString();
    // The command "say" becomes "!say", while an empty command stays empty.
    const NetMsg out = WebControlParameter(kInputControl, "command", command.empty() ? "" : StrCat("!", command));
    WriteFrame(out.type, out.Body());
}

void FlashLink::SendControlObject(MessageView message) {
    ServerClient* client = Client();
    // Copying the value needs the client, so without one, or while the printer is at work, the
    // message passes unchanged.
    if (isPrinting || !client) return WriteFrame(message.type, message.body);
    NetMsg in(message);
    NetMsgReader reader(in);
    NetMsg out(MessageType::kControlObject);
    CopyWebValue(*client, reader, out, 0);
    const std::string_view control = reader.AtEnd() ? "" : reader.GetString();
    out.PutString(control.empty() ? kOutputControl : control);
    // Written directly, since Send would bring a message of this type back to this method.
    WriteFrame(out.type, out.Body());
}

void FlashLink::SendClearControl(MessageView message) {
    if (isPrinting) return WriteFrame(message.type, message.body);
    // The whole body is the control's name, up to a zero byte if there is one; an empty name means
    // the output control.
    const std::string_view control = AsText(message.body).substr(0, AsText(message.body).find('\0'));
    NetMsg out(MessageType::kControlObject);
    out.PutByte(0);
    out.PutString(control.empty() ? kOutputControl : control);
    WriteFrame(out.type, out.Body());
}

void FlashLink::SendRefusal(MessageView message) {
    const std::string_view text = AsText(message.body).substr(0, AsText(message.body).find('\0'));
    // Sent on as ordinary text, so that it takes the same road through Translate as other output.
    Send(EncodeMessage(to_client::Text{text}));
}

}  // namespace orvak::server
