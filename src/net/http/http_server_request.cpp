#include "net/http/http_server_request.h"

#include <algorithm>

#include "net/http/http_server.h"
#include "net/http/mime_types.h"
#include "utils/containers/flags.h"
#include "utils/files/streams.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak {
namespace {

/// In the order of `HttpMethod`.
constexpr std::string_view kMethodNames[] = {"GET", "HEAD", "POST", "OPTIONS"};

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view ConsumeWord(std::string_view& text) {
    const std::string_view word = ConsumeUntil(text, " ");
    ConsumeWhile(text, [](char c) { return c == ' '; });
    return word;
}

/// A line end in a header would let whoever chose its text write headers of their own.
std::string OnOneLine(std::string_view text) {
    std::string line(text);
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    return line;
}

}  // namespace

OrvakHttpHeader::OrvakHttpHeader(std::string_view line) {
    std::string_view before = ConsumeUntil(line, ":");
    while (!before.empty() && IsBlankOrControl(before.back())) before.remove_suffix(1);
    name = before;
    ConsumePrefix(line, ":");
    ConsumeWhile(line, IsBlankOrControl);
    value = line;
}

OrvakHttpRequest::OrvakHttpRequest(OrvakHttpServerLink* link) : link(link) {}
OrvakHttpRequest::~OrvakHttpRequest() = default;

void OrvakHttpRequest::ParseRequestLine(std::string_view line) {
    const int methodIndex = StrFindInArray(AsciiUppered(ConsumeWord(line)), kMethodNames);
    std::string_view target = ConsumeWord(line);
    bad = methodIndex < 0 || target.empty() || !line.starts_with("HTTP/");
    if (bad) return;

    method = static_cast<HttpMethod>(methodIndex);
    const std::string_view written = ConsumeUntil(target, "?");
    const bool isEscaped = written.find('%') != std::string_view::npos;
    path = SanitizeUtf8(isEscaped ? StringEditor().AddUrlDecoded(written).View() : written);
    if (ConsumePrefix(target, "?")) query = SanitizeUtf8(target);
}

const OrvakHttpHeader* OrvakHttpRequest::FindHeader(std::string_view name) const {
    const auto found = std::ranges::find_if(headers, [name](const auto& h) { return EqualsNoCase(h.name, name); });
    return found == headers.end() ? nullptr : &*found;
}

std::string_view OrvakHttpRequest::HeaderValue(std::string_view name) const {
    const OrvakHttpHeader* header = FindHeader(name);
    return header ? header->value.View() : std::string_view();
}

void OrvakHttpRequest::RemoveHeader(std::string_view name) {
    if (const OrvakHttpHeader* header = FindHeader(name)) headers.erase(headers.begin() + (header - headers.data()));
}

void OrvakHttpRequest::BuildText(std::string_view text) {
    body = text;
    RemoveHeader("Content-Length");
    AddHeader("Content-Length", static_cast<int64_t>(body.size()));
}

void OrvakHttpRequest::BuildFile(std::string_view name, ByteView data) {
    std::string disposition = "inline";
    if (!name.empty()) {
        if (!FindHeader("Content-Type")) AddHeader("Content-Type", GetMimeType(data, RscType::kOther, name));
        disposition += StrCat("; filename=\"", StringEditor().AddUrlEncoded(name).View(), "\"");
    }
    AddHeader("Content-Disposition", disposition);
    BuildText(AsText(data));
}

bool OrvakHttpRequest::BuildFile(std::string_view name, std::FILE* file, size_t count) {
    std::vector<uint8_t> data(count);
    if (!ReadBytes(file, data)) return false;
    BuildFile(name, data);
    return true;
}

void OrvakHttpRequest::Reply(HttpStatus status, const OrvakHttpRequest* reply) {
    if (complete) return;
    std::string text = StrFormat("HTTP/1.1 %d %s\r\n", ToUnderlying(status), HttpStatusText(status));
    if (reply) {
        for (const OrvakHttpHeader& header : reply->headers) {
            if (header.name.IsEmpty() || header.value.IsEmpty()) continue;
            text += StrCat(OnOneLine(header.name), ": ", OnOneLine(header.value), "\r\n");
        }
    }
    text += "\r\n";
    // The peer would take a body after HEAD for the start of the next reply.
    if (reply && method != HttpMethod::kHead) text += reply->body;

    const RefPtr keepAlive(this);
    if (link) link->WriteBuffer(AsBytes(text));
    Complete();
}

void OrvakHttpRequest::Redirect(std::string_view address, std::span<const OrvakHttpHeader> extraHeaders) {
    OrvakHttpRequest reply;
    reply.headers.assign(extraHeaders.begin(), extraHeaders.end());
    reply.AddHeader("Location", address);
    reply.BuildText({});
    Reply(HttpStatus::kTemporaryRedirect, &reply);
}

void OrvakHttpRequest::Complete() {
    complete = true;
    if (link) link->NextRequest();
}

}  // namespace orvak
