#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files/file_system.h"
#include "server/model/memory/string_buffer.h"
#include "server/model/values/strings.h"

// One HTTP request as a web server hands it to a CGI program: its data in the environment and a posted body on an
// input stream. A request is read once, and its cookie and parameter texts are then what the world sees of it.

namespace orvak::server {

class CgiRequest {
public:
    /// Parts of a multipart body are collected in memory up to this size, and beyond it in a temporary file.
    static constexpr size_t kPartBufferSize = 4096;
    /// The longest line of a multipart body that is read at once.
    static constexpr size_t kLineLength = 1024;
    /// A posted form is read in pieces of this size.
    static constexpr size_t kPostedPieceSize = 65536;

    /// A posted form, and the fields of a multipart body that are not files, may hold this much in all.
    explicit CgiRequest(size_t mostFormBytes = kMaxStringLength) : mostFormBytes(mostFormBytes) {}
    virtual ~CgiRequest() = default;

    /// False for a request that cannot be served, after at most one report.
    [[nodiscard]] bool ReadRequest(std::FILE* input);

    const std::string& CookieText() const { return cookieText; }
    /// The query, a URL-encoded body, or the fields of a multipart body written as parameters.
    std::string_view ParamText() const { return paramText.View(); }
    /// Hands the parameter text over, which the world can then hold without a copy, and leaves it empty.
    StringBuffer TakeParamText() { return std::exchange(paramText, {}); }
    const std::string& RemoteUser();
    const std::string& ScriptName();

protected:
    /// To standard error.
    virtual void WriteError(std::string_view text);
    /// Stores an uploaded file, and gives the text that stands for it among the parameters. This one refuses every
    /// upload.
    virtual std::optional<std::string> StoreUpload(std::FILE* file, std::string_view fileName,
                                                   std::string_view fieldName);

private:
    [[gnu::format(printf, 2, 3)]] void Error(const char* format, ...);
    bool ReadMultipart(std::FILE* input, int64_t remaining, std::string_view boundary);

    size_t mostFormBytes;
    std::string cookieText;
    StringBuffer paramText;
    std::optional<std::string> remoteUser;
    std::optional<std::string> scriptName;
};

/// The environment variable, or the empty text.
std::string GetEnvText(const std::string& name);

}  // namespace orvak::server
