#include "net/http/response_parser.h"

#include <algorithm>
#include <utility>

#include "net/http/http_terms.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using enum HttpStatus;

constexpr HttpStatus kAcceptedStatuses[] = {kContinue, kOk, kCreated, kNonAuthoritative};
constexpr HttpStatus kRedirectStatuses[] = {kMovedPermanently, kFound};

/// Of all the lines between two runs of body bytes.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kQuotedLength = 80;
constexpr uint64_t kUntilClosed = UINT64_MAX;

std::optional<int64_t> ConsumeNumber(std::string_view& text) {
    const ParsedNumber<int64_t> number = ParseInt64(ConsumeWhile(text, IsAsciiDigit));
    return number ? std::optional(number.value) : std::nullopt;
}

int32_t Narrowed(int64_t number) {
    return static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
}

}  // namespace

const HttpHeader* HttpResponse::FindHeader(std::string_view name) const {
    const auto found = std::ranges::find(headers, name, &HttpHeader::name);
    return found == headers.end() ? nullptr : &*found;
}

std::string_view ResponseParser::Feed(std::string_view& input) {
    if (stage == Stage::kBody || stage == Stage::kChunk) return TakeBody(input);
    if (stage != Stage::kOver) CollectLine(input);
    return {};
}

void ResponseParser::EndOfInput() {
    if (stage == Stage::kOver) return;
    if (stage == Stage::kTrailer || (stage == Stage::kBody && !response.contentLength)) return Finish();
    Fail(HttpError::kFailed,
         stage == Stage::kStatusLine ? "HTTP server sent no data" : "HTTP server sent incomplete data");
}

void ResponseParser::Fail(HttpError error, std::string text) {
    response.error = error;
    response.errorText = std::move(text);
    response.done = false;
    stage = Stage::kOver;
}

void ResponseParser::Finish() {
    response.done = true;
    stage = Stage::kOver;
}

void ResponseParser::CollectLine(std::string_view& input) {
    const std::string_view piece = ConsumeUntil(input, "\n");
    line += piece;
    headerBytes += piece.size() + input.starts_with('\n');
    if (headerBytes > kMaxHeaderBytes) {
        return Fail(HttpError::kBadHeader, StrCat("Invalid HTTP header: ", line.substr(0, kQuotedLength)));
    }
    if (!ConsumePrefix(input, "\n")) return;
    if (line.ends_with('\r')) line.pop_back();
    TakeLine(std::exchange(line, {}));
}

void ResponseParser::TakeLine(std::string_view text) {
    if (stage == Stage::kHeaders) return TakeHeaderLine(text);
    if (text.empty()) {
        if (stage == Stage::kTrailer) Finish();
    } else if (stage == Stage::kStatusLine) {
        TakeStatusLine(text);
    } else if (stage == Stage::kChunkSize) {
        TakeChunkSize(text);
    }
}

void ResponseParser::TakeStatusLine(std::string_view text) {
    std::string_view rest = text;
    const std::optional<int64_t> major = ConsumePrefixNoCase(rest, "http/") ? ConsumeNumber(rest) : std::nullopt;
    const std::optional<int64_t> minor = major && ConsumePrefix(rest, ".") ? ConsumeNumber(rest) : std::nullopt;
    if (!minor) return Fail(HttpError::kBadStatusLine, StrCat("Invalid HTTP status: ", text));
    response.majorVersion = Narrowed(*major);
    response.minorVersion = Narrowed(*minor);
    if (response.majorVersion > 1) {
        return Fail(HttpError::kUnsupportedVersion,
                    StrFormat("HTTP/%d.%d not supported\n", response.majorVersion, response.minorVersion));
    }

    const std::string_view status = rest = TrimLeadingSpace(rest);
    response.statusCode = Narrowed(ConsumeNumber(rest).value_or(0));
    if (std::ranges::count(kRedirectStatuses, HttpStatus{response.statusCode}) > 0) {
        response.error = HttpError::kRedirecting;
    } else if (std::ranges::count(kAcceptedStatuses, HttpStatus{response.statusCode}) == 0) {
        return Fail(HttpError::kFailed, StrCat("HTTP server returned unexpected status: ", status));
    }
    response.reason = TrimLeadingSpace(rest);
    stage = Stage::kHeaders;
}

void ResponseParser::TakeHeaderLine(std::string_view text) {
    if (!unfoldedHeader.empty() && (text.starts_with(' ') || text.starts_with('\t'))) {
        unfoldedHeader += StrCat(" ", TrimLeadingSpace(text));
        return;
    }
    if (!unfoldedHeader.empty()) AddHeader(unfoldedHeader);
    unfoldedHeader = text;
    if (text.empty() && stage != Stage::kOver) EndHeaders();
}

void ResponseParser::AddHeader(std::string_view text) {
    std::string_view rest = text;
    std::string name = AsciiUppered(ConsumeUntil(rest, ":"));
    if (!ConsumePrefix(rest, ":")) return Fail(HttpError::kBadHeader, StrCat("Invalid HTTP header: ", text));

    const std::string_view value = TrimSpace(rest);
    const auto earlier = std::ranges::find(response.headers, name, &HttpHeader::name);
    if (earlier == response.headers.end()) {
        response.headers.push_back({std::move(name), std::string(value)});
    } else {
        earlier->value += StrCat(", ", value);
    }
}

void ResponseParser::EndHeaders() {
    if (HttpStatus{response.statusCode} == kContinue) {
        // The real response follows.
        response = {};
        stage = Stage::kStatusLine;
        return;
    }
    for (const HttpHeader& header : response.headers) {
        InterpretHeader(header);
        if (stage == Stage::kOver) return;
    }

    remaining = response.contentLength.value_or(kUntilClosed);
    if (response.error == HttpError::kRedirecting) {
        stage = Stage::kOver;
    } else if (!expectsBody || (remaining == 0 && !response.chunked)) {
        Finish();
    } else {
        stage = response.chunked ? Stage::kChunkSize : Stage::kBody;
    }
}

void ResponseParser::InterpretHeader(const HttpHeader& header) {
    std::string_view rest = header.value;
    if (header.name == "CONNECTION") {
        for (const HeaderValue& option : ParseHeaderValues(rest)) {
            response.closesConnection |= EqualsNoCase(option.value, "close");
        }
    } else if (header.name == "CONTENT-ENCODING") {
        response.contentEncoding = ParseHeaderValues(rest);
    } else if (header.name == "CONTENT-TYPE") {
        response.contentType = ParseHeaderValues(rest);
    } else if (header.name == "CONTENT-LENGTH") {
        response.contentLength = ConsumeNumber(rest);
    } else if (header.name == "TRANSFER-ENCODING") {
        response.chunked = ConsumePrefixNoCase(rest, "chunked");
    } else {
        return;
    }
    if (rest.empty()) return;
    Fail(HttpError::kBadHeader, StrCat("Error parsing header ", header.name, ": ", header.value, " (", rest, ")"));
}

void ResponseParser::TakeChunkSize(std::string_view text) {
    const ParsedNumber<int64_t> size = ParseInt64(text, 16);
    if (!size || size.value < 0) return EndOfInput();
    remaining = static_cast<uint64_t>(size.value);
    stage = remaining == 0 ? Stage::kTrailer : Stage::kChunk;
}

std::string_view ResponseParser::TakeBody(std::string_view& input) {
    const std::string_view bytes = input.substr(0, remaining);
    input.remove_prefix(bytes.size());
    response.bodyReceived += bytes.size();
    remaining -= bytes.size();
    headerBytes = 0;
    if (remaining > 0) return bytes;
    if (stage == Stage::kChunk) {
        stage = Stage::kChunkSize;
    } else {
        Finish();
    }
    return bytes;
}

}  // namespace orvak
