// Pages that the hub delivers, and the end of a file that the hub sent.

#include <algorithm>
#include <string>
#include <vector>

#include "net/hub/hub_dispatch.h"
#include "net/hub/messages/from_hub.h"
#include "utils/addresses/query_params.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak {
namespace {

constexpr std::string_view kHeaderEnd = "\n\n";
constexpr std::string_view kLocationStart = "Location: <";
constexpr char kLocationEnd = '>';
constexpr char kDownloadAborted[] = "Download aborted.\n";

/// Splits a page into its header and body, and finds the location that the header may name.
void FillPage(PageEntry& entry, std::string text) {
    std::erase(text, '\r');
    const size_t headerEnd = text.find(kHeaderEnd);
    if (headerEnd == std::string::npos) {
        entry.body = std::move(text);
        return;
    }
    entry.header = text.substr(0, headerEnd);
    entry.body = text.substr(text.find_first_not_of('\n', headerEnd) == std::string::npos
                                 ? text.size()
                                 : text.find_first_not_of('\n', headerEnd));
    const size_t start = entry.header.find(kLocationStart);
    if (start == std::string::npos) return;
    const size_t from = start + kLocationStart.size();
    const size_t end = entry.header.find(kLocationEnd, from);
    if (end == std::string::npos) return;
    StringEditor decoded;
    decoded.AddUrlDecoded(std::string_view(entry.header).substr(from, end - from));
    entry.location = std::string(decoded.View());
}

}  // namespace

void WendaxClient::MessageHandlers::OnPages(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return link.CloseNow();
    const std::optional batch = DecodeHubMessage<from_hub::Pages>(message);
    if (!batch) return;
    if (batch->kind != kPagesKind) return;
    const auto skew = static_cast<uint32_t>(link.Now()) - batch->hubTime;
    std::vector<PageEntry> entries;
    for (const from_hub::Page& page : batch->pages) {
        PageEntry& entry = entries.emplace_back();
        entry.localTime = page.hubTime + skew;
        if (page.fromSender) entry.sender = std::string(batch->name);
        FillPage(entry, std::string(page.text));
    }
    std::ranges::stable_sort(entries, [](const PageEntry& a, const PageEntry& b) {
        return static_cast<int32_t>(a.localTime - b.localTime) < 0;
    });
    link.PagerChatReceived(batch->kind, std::string(batch->name), batch->hubTime, batch->value, entries);
}

void WendaxClient::FileTransferDone(NetFile& file) {
    const RefPtr keepAlive(this);
    const bool isArchive = file.type == HubMsg::kInstallArchive;
    // The hub's number of what is fetched, as the install reported it when it began.
    const uint32_t id = file.pid;
    if (file.complete) {
        DownloadFinished(id, true);
        if (isArchive) CompleteRequest(hub_status::kOk, file.secondName);
        return;
    }
    if (!isArchive) return DownloadFinished(id, false);
    QueryParams info;
    const std::optional<std::string_view> url =
        info.ParseParamStr(file.path) != 0 ? info.FindParam("url") : std::nullopt;
    // Sent elsewhere, the download goes on from the web and reports its end from there.
    if (url) {
        return CompleteRequest(hub_status::kRedirect,
                               "url=" + GetUrlEncodedStr(*url) + ";version_info=" + GetUrlEncodedStr(file.secondName));
    }
    DownloadFinished(id, false);
    CompleteRequest(hub_status::kRefused, kDownloadAborted);
}

}  // namespace orvak
