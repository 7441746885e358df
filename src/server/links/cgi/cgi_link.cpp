/*
 * Turns messages for the visitor into page output. Text and files both go through `SendHeader`
 * first, so that the header comes before whatever is shown first, and both add to the one byte
 * count that `Traffic` reports.
 */
#include "server/links/cgi/cgi_link.h"

#include "server/model/host_calls.h"
#include "server/model/values/strings.h"
#include "server/players/clients/client_table.h"
#include "server/procs/proc_calls.h"
#include "utils/bytes/byte_reader.h"

namespace orvak::server {
namespace {

constexpr std::string_view kHeaderProc = "HttpHeader";

/// The messages whose first text is output for a page; the rest mean nothing to a web server.
bool IsPageOutput(MessageType type) {
    return type == MessageType::kText || type == MessageType::kBrowse || type == MessageType::kControlText;
}

}  // namespace

void CgiLink::Send(MessageView message) {
    if (!IsPageOutput(message.type)) return;
    ByteReader reader(message.body);
    // A body "hi\0x" gives "hi"; an empty one gives no text but still brings the header out.
    const std::string text(reader.Remaining() == 0 ? std::string_view() : reader.ReadTextUntil('\0'));
    SendHeader();
    Write(reader.Ok() ? text : std::string(AsText(message.body)));
}

bool CgiLink::QueueFile(OutgoingFile file) {
    if (!file.file) return false;
    SendHeader();
    sentBytes += file.size;
    HostPutCgiFile(file.file.get(), 0, file.size);
    return true;
}

NetworkProfileInfo CgiLink::Traffic() const {
    NetworkProfileInfo traffic;
    traffic.bytesSent = sentBytes;
    return traffic;
}

void CgiLink::SendHeader() {
    if (headerSent) return;
    const ServerClient* client = GetServerClient(index);
    // Leaves `headerSent` unset, so that a later call tries again.
    if (!client || !ValueIsTrue(client->cgiObject.Get())) return;
    // Set before the call: output of the proc that comes back through `Send` must not start the
    // header again.
    headerSent = true;
    if (const StringId proc = FindStringId(kHeaderProc); proc != kNoId) {
        CallProcByName({.usr = client->mob.Get(), .flags = kServerCall}, proc, client->cgiObject.Get());
    }
    // Written even when the world has no such proc, since an empty line ends a CGI header.
    Write("\n");
}

void CgiLink::Write(std::string_view text) {
    sentBytes += text.size();
    HostCgiPuts(text);
}

}  // namespace orvak::server
