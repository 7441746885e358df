#include "net/http/http_request.h"

#include <algorithm>
#include <utility>

#include "net/http/http_client.h"
#include "utils/files/paths.h"
#include "utils/library_version.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr char kDefaultPort[] = "80";

/// Whether the text can stand in a request as it is.
bool IsFreeOfControlBytes(std::string_view text) {
    return std::ranges::none_of(text, [](unsigned char byte) { return byte < ' ' || byte == '\x7F'; });
}

}  // namespace

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() = default;

void HttpRequest::SetUrl(std::string_view text, bool alsoAsFirst) {
    url = text;
    if (alsoAsFirst) firstUrl = url;
    address = {};
    if (address.ParseHttp(url)) address.SplitQuery();
}

void HttpRequest::SetOutputFile(UniqueFile file) {
    fileSink.SetFile(std::move(file));
    sink = Sink::kFile;
    tmpFileNeeded = false;
}

void HttpRequest::Start() {
    const RefPtr keepAlive(this);
    if (!client) {
        client = MakeLink<HttpClient>();
        client->SetConnectTimeout(connectTimeout);
        askClose = true;
    }
    if (sink == Sink::kUnset) {
        // The file is made once something is to go into it, so that a request that waits for its server, or is never
        // answered, holds no file meanwhile.
        tmpFileNeeded = true;
        sink = Sink::kFile;
    } else if (Response().bodyReceived > 0) {
        body.clear();
        fileSink.Clear();
    }
    redirects = 0;
    ResetResponse();
    client->Enqueue(*this);
}

void HttpRequest::Cancel() {
    if (client) client->CancelRequest(this);
}

void HttpRequest::ResetResponse() {
    parser = ResponseParser(/*expectsBody=*/method != HttpMethod::kHead);
    sent = false;
}

bool HttpRequest::IsFetchable() const {
    return EqualsNoCase(address.scheme.value_or(""), "http") && address.host && IsFreeOfControlBytes(*address.host) &&
           IsFreeOfControlBytes(Port());
}

std::string HttpRequest::Port() const {
    return address.port && !address.port->empty() ? *address.port : kDefaultPort;
}

std::string HttpRequest::RequestText() const {
    std::string target = fullAddressForm ? url : address.rest.value_or("");
    if (!fullAddressForm && !target.starts_with('/')) target.insert(0, "/");

    std::string text = StrCat(method == HttpMethod::kHead ? "HEAD " : "GET ",
                              StringEditor().AddUrlEncoded_Http(target).View(), " HTTP/1.1\r\n");
    if (!fullAddressForm) text += StrCat("Host: ", *address.host, address.port ? ":" + Port() : "", "\r\n");
    if (askClose) text += "Connection: close\r\n";
    StrAppendFormat(text, "User-Agent: liborvak/%u.%u\r\n\r\n", kOrvakVersion, kOrvakBuild);
    return text;
}

void HttpRequest::Feed(std::string_view& input) {
    while (!input.empty() && sent && !parser.IsOver()) {
        const bool hadHeaders = parser.HasHeaders();
        const std::string_view bytes = parser.Feed(input);
        if (!hadHeaders && parser.HasHeaders()) {
            DeriveFileName();
            if (PassesBodyLimit(Response().contentLength.value_or(0))) return FailAsTooLarge();
        }
        if (!bytes.empty()) StoreBody(bytes);
    }
}

bool HttpRequest::PassesBodyLimit(uint64_t length) const {
    return bodyLimit && length > *bodyLimit;
}

/// What came of the body goes at once, so that a server that sends without end fills no disk.
void HttpRequest::FailAsTooLarge() {
    parser.Fail(HttpError::kTooLarge, StrFormat("The body is longer than %llu bytes.",
                                                static_cast<unsigned long long>(bodyLimit.value_or(0))));
    body.clear();
    fileSink.Clear();
}

void HttpRequest::StoreBody(std::string_view bytes) {
    if (PassesBodyLimit(Response().bodyReceived)) return FailAsTooLarge();
    if (sink == Sink::kMemory) {
        body += bytes;
    } else {
        MakeTmpFileIfNeeded();
        fileSink.Add(bytes);
        if (fileSink.HasWriteError()) return FailToStore();
    }
    if (Response().contentLength) Progress(fileName, *Response().contentLength, Response().bodyReceived);
}

void HttpRequest::MakeTmpFileIfNeeded() {
    // Without the file the body waits in memory, and the request fails when it is found to have gone nowhere.
    if (std::exchange(tmpFileNeeded, false)) fileSink.UseTmpFile();
}

void HttpRequest::FailToStore() {
    parser.Fail(HttpError::kFailed, "Unable to write the downloaded data.");
}

void HttpRequest::DeriveFileName() {
    fileName = GetFileName(address.path.value_or(""));
    if (Response().contentType.empty()) return;
    const std::string& type = Response().contentType.front().value;
    if (!StartsWithNoCase(type, "text/")) return;

    const std::string_view wanted = EqualsNoCase(type, "text/html") ? ".html" : ".txt";
    const std::string_view extension = GetFileExt(fileName);
    if (!EqualsNoCase(extension, wanted))
        fileName.replace(fileName.size() - extension.size(), extension.size(), wanted);
}

/// Prepares to be sent again, or else fails.
bool HttpRequest::FollowRedirect() {
    const HttpHeader* location = Response().FindHeader("LOCATION");
    std::string target = location ? location->value : url;
    if (target.starts_with("//")) {
        target.insert(0, "http:");
    } else if (target.starts_with('/')) {
        target = ComposeUrl("http", *address.host, address.port, target);
    }
    if ((location && EqualsNoCase(target, url)) || ++redirects > kMaxRedirects) {
        parser.Fail(HttpError::kFailed, "Unable to reach download URL.");
        return false;
    }
    SetUrl(target);
    method = HttpMethod::kGet;
    ResetResponse();
    return true;
}

/// Settles the outcome, whatever has or has not arrived.
void HttpRequest::Conclude() {
    parser.EndOfInput();
    sent = false;
    if (sink != Sink::kFile || Error() != HttpError::kNone) return;
    MakeTmpFileIfNeeded();
    fileSink.Flush();
    if (fileSink.HasWriteError() || !fileSink.PeekAtFile()) FailToStore();
}

}  // namespace orvak
