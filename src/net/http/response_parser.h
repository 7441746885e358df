#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/http/http_response.h"

namespace orvak {

/// Takes one HTTP response apart, in whatever pieces it arrives.
class ResponseParser {
public:
    explicit ResponseParser(bool expectsBody = true) : expectsBody(expectsBody) {}

    const HttpResponse& Response() const { return response; }
    bool HasHeaders() const { return stage != Stage::kStatusLine && stage != Stage::kHeaders; }
    /// Whether nothing more will be consumed: it is done, has failed, or redirects.
    bool IsOver() const { return stage == Stage::kOver; }

    /// Consumes one line or one run of the body from `input`, and gives the body bytes among them.
    std::string_view Feed(std::string_view& input);
    /// The connection has ended.
    void EndOfInput();
    void Fail(HttpError error, std::string text);

private:
    enum class Stage { kStatusLine, kHeaders, kBody, kChunkSize, kChunk, kTrailer, kOver };

    void CollectLine(std::string_view& input);
    void TakeLine(std::string_view text);
    void TakeStatusLine(std::string_view text);
    void TakeHeaderLine(std::string_view text);
    void AddHeader(std::string_view text);
    void EndHeaders();
    void InterpretHeader(const HttpHeader& header);
    void TakeChunkSize(std::string_view text);
    std::string_view TakeBody(std::string_view& input);
    void Finish();

    bool expectsBody;
    HttpResponse response;
    Stage stage = Stage::kStatusLine;
    std::string line;
    std::string unfoldedHeader;  ///< The last header line, which the next may continue.
    size_t headerBytes = 0;
    uint64_t remaining = 0;  ///< Of the chunk or the body.
};

}  // namespace orvak
