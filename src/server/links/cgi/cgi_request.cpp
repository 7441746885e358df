#include "server/links/cgi/cgi_request.h"

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <new>
#include <optional>
#include <utility>

#include "platform/processes/process.h"
#include "server/model/values/strings.h"
#include "utils/addresses/query_params.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

constexpr std::string_view kUrlEncoded = "application/x-www-form-urlencoded";
constexpr std::string_view kMultipart = "multipart/form-data";
constexpr std::string_view kDisposition = "Content-Disposition: ";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kTerminal = "--\r\n";

enum class LineKind { kOrdinary, kBoundary, kError };
enum class PartState { kBeforeFirst, kHeaders, kBody, kBodyHeldBreak };

void AppendUrlEncoded(StringBuffer& output, std::string_view text) {
    output.Append(StringEditor().AddUrlEncoded(text).DetachStr());
}

/// The bytes of a field's value that the parameter syntax reads, written as escapes; every other byte stands as it
/// is, so that a value that holds none of them is the parameter text's own and a long one costs no second copy.
constexpr std::string_view kParamSyntaxBytes = "%+&;";
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendParamValue(StringBuffer& output, std::string_view text) {
    for (size_t special; (special = text.find_first_of(kParamSyntaxBytes)) != std::string_view::npos;) {
        output.Append(text.substr(0, special));
        const auto byte = static_cast<uint8_t>(text[special]);
        const char escape[] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        output.Append({escape, sizeof escape});
        text.remove_prefix(special + 1);
    }
    output.Append(text);
}

/// A field's value as the world takes it, a piece at a time, however it is read back: like every text of the world it
/// ends at its first zero byte, and an internal code, its mark and the byte after it, is dropped in whichever piece
/// that comes.
class ValueFilter {
public:
    /// The bytes of the piece that the value keeps, which last until the next piece; empty once the value has ended.
    std::string_view Add(std::string_view bytes) {
        kept.clear();
        for (const char byte : bytes) {
            if (ended || (ended = byte == '\0')) break;
            if (std::exchange(dropsNext, false)) continue;
            if (byte == kTextCodeMark) {
                dropsNext = true;
                continue;
            }
            kept += byte;
        }
        return kept;
    }

    bool HasEnded() const { return ended; }

private:
    std::string kept;
    bool ended = false;
    bool dropsNext = false;
};

/// Whether a value read a piece at a time is UTF-8 as the world tells it, when a character may begin in one piece and
/// end in the next.
class Utf8Check {
public:
    void Add(std::string_view bytes) {
        if (!isUtf8) return;
        std::string text = std::exchange(unfinished, {}) + std::string(bytes);
        const size_t tail = UnfinishedCharLength(text);
        unfinished = text.substr(text.size() - tail);
        text.resize(text.size() - tail);
        isUtf8 = DetectEncoding(text) != TextEncoding::kAnsi;
    }

    /// False once a byte has been found that no character of UTF-8 begins with.
    bool MayBeUtf8() const { return isUtf8; }
    bool IsUtf8() const { return isUtf8 && unfinished.empty(); }

private:
    /// The bytes at the end of the text that begin a character and are fewer than it needs.
    static size_t UnfinishedCharLength(std::string_view text) {
        for (size_t back = 1; back <= std::min(text.size(), kMaxUtf8CharLength - 1); ++back) {
            const auto byte = static_cast<uint8_t>(text[text.size() - back]);
            if (IsUtf8Continuation(static_cast<char>(byte))) continue;
            const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needed > back ? back : 0;
        }
        return 0;
    }

    std::string unfinished;
    bool isUtf8 = true;
};

/// One field of a multipart body, collected in memory and, once it grows large, in a temporary file.
struct Part {
    std::optional<std::string> name;
    std::optional<std::string> fileName;
    std::string buffer;
    UniqueFile spill;

    [[nodiscard]] bool Spill() {
        spill = OpenTempFile();
        return spill && std::fwrite(buffer.data(), 1, buffer.size(), spill.get()) == buffer.size();
    }

    [[nodiscard]] bool Append(std::string_view bytes) {
        if (!spill && buffer.size() + bytes.size() < CgiRequest::kPartBufferSize) {
            buffer += bytes;
            return true;
        }
        if (!spill && !Spill()) return false;
        return std::fwrite(bytes.data(), 1, bytes.size(), spill.get()) == bytes.size();
    }

    /// A part with an empty file name is a field like any other.
    bool IsUpload() const { return fileName && !fileName->empty(); }

    /// Hands what was collected to `take` a piece at a time, for as long as it returns true. False when it could not
    /// be read back.
    [[nodiscard]] bool ReadBack(const std::function<bool(std::string_view bytes)>& take) const {
        if (!spill) {
            take(buffer);
            return true;
        }
        std::rewind(spill.get());
        char piece[CgiRequest::kPartBufferSize];
        for (size_t got = 1; got > 0;) {
            got = std::fread(piece, 1, sizeof piece, spill.get());
            if (got > 0 && !take({piece, got})) break;
        }
        return !std::ferror(spill.get());
    }

    /// All that was collected, written among the parameters a piece at a time, so that a large value is never held
    /// whole beside what is written; reading stops once that has passed `mostBytes`. A value that is not UTF-8 is
    /// written as the world converts it, from ANSI, so that the parameter text stays UTF-8 and the world can hold the
    /// value where it stands there. The length written, or nothing when the value could not be read back.
    [[nodiscard]] std::optional<size_t> AppendValue(StringBuffer& output, size_t mostBytes) const {
        ValueFilter checked;
        Utf8Check check;
        const bool checkedAll = ReadBack([&](std::string_view bytes) {
            check.Add(checked.Add(bytes));
            return !checked.HasEnded() && check.MayBeUtf8();
        });
        if (!checkedAll) return std::nullopt;
        const bool converts = !check.IsUtf8();
        const size_t start = output.Size();
        ValueFilter filter;
        const bool read = ReadBack([&](std::string_view bytes) {
            const std::string_view kept = filter.Add(bytes);
            if (converts) {
                AppendParamValue(output, Ansi2Utf8(kept));
            } else {
                AppendParamValue(output, kept);
            }
            return !filter.HasEnded() && output.Size() - start <= mostBytes;
        });
        if (!read) return std::nullopt;
        return output.Size() - start;
    }
};

/// A line of at most `kLineLength` bytes, and what it is.
LineKind ReadLine(std::FILE* input, std::string& line, int64_t& remaining, std::string_view delimiter) {
    if (remaining < 0) {
        InternalBugPrinter("Unexpected EOF (missing %ld bytes)\n", static_cast<long>(remaining));
        return LineKind::kError;
    }
    line.clear();
    for (int c; line.size() < CgiRequest::kLineLength && (c = std::fgetc(input)) != EOF;) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    if (line.empty()) {
        InternalBugPrinter("Unexpected EOF (missing %ld bytes)\n", static_cast<long>(remaining));
        return LineKind::kError;
    }
    remaining -= static_cast<int64_t>(line.size());
    if (!std::string_view(line).starts_with(delimiter)) return LineKind::kOrdinary;
    const std::string_view after = std::string_view(line).substr(delimiter.size());
    if (after == kTerminal) {
        if (remaining < 1) return LineKind::kBoundary;
        InternalBugPrinter("Premature terminal multipart boundary (content_length = %ld)\n",
                           static_cast<long>(remaining));
        return LineKind::kError;
    }
    if (after == kLineBreak) return LineKind::kBoundary;
    InternalBugPrinter("Unterminated multipart boundary\n");
    return LineKind::kError;
}

/// Exactly `length` bytes, or nothing when the stream ends first or the world could not hold them as one text. The
/// length is only what the request claims, so the text grows with what truly arrives.
std::optional<StringBuffer> ReadPostedForm(std::FILE* input, int64_t length, size_t mostBytes) {
    if (length > static_cast<int64_t>(mostBytes)) return std::nullopt;
    StringBuffer body;
    char piece[CgiRequest::kPostedPieceSize];
    for (int64_t remaining = std::max<int64_t>(length, 0); remaining > 0;) {
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(remaining, sizeof piece));
        const size_t got = std::fread(piece, 1, wanted, input);
        if (got == 0) return std::nullopt;
        try {
            body.Append({piece, got});
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
        remaining -= static_cast<int64_t>(got);
    }
    return body;
}

template <typename Text>
std::optional<std::string> TextOf(const std::optional<Text>& text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

/// What comes before the field's value.
void AddFieldName(StringBuffer& output, std::string_view name) {
    if (!output.IsEmpty()) output.Append(";");
    AppendUrlEncoded(output, name);
    output.Append("=");
}

}  // namespace

std::string GetEnvText(const std::string& name) {
    return platform::GetVariable(name).value_or("");
}

const std::string& CgiRequest::RemoteUser() {
    if (!remoteUser) remoteUser = GetEnvText("REMOTE_USER");
    return *remoteUser;
}

const std::string& CgiRequest::ScriptName() {
    if (!scriptName) scriptName = GetEnvText("SCRIPT_NAME");
    return *scriptName;
}

void CgiRequest::WriteError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::optional<std::string> CgiRequest::StoreUpload(std::FILE*, std::string_view, std::string_view) {
    return std::nullopt;
}

void CgiRequest::Error(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = StrFormatV(format, arguments);
    va_end(arguments);
    WriteError(text);
}

bool CgiRequest::ReadRequest(std::FILE* input) {
    const std::string method = GetEnvText("REQUEST_METHOD");
    const int64_t contentLength = ParseInt64(GetEnvText("CONTENT_LENGTH")).ValueOr(0);
    QueryParams contentType;
    contentType.ParseHttpHeaderStr(GetEnvText("CONTENT_TYPE"));
    cookieText = GetEnvText("HTTP_COOKIE");
    paramText = StringBuffer(GetEnvText("QUERY_STRING"));

    if (method.empty() || EqualsNoCase(method, "get")) return true;
    if (!EqualsNoCase(method, "post")) {
        Error("CGI Error: unexpected HTTP request method: %s\n", method.c_str());
        return false;
    }
    if (contentType.FindParam(kUrlEncoded)) {
        std::optional<StringBuffer> body = ReadPostedForm(input, contentLength, mostFormBytes);
        if (!body) {
            Error("CGI Error: failed to read posted data.\n");
            return false;
        }
        paramText = std::move(*body);
        return true;
    }
    if (contentType.FindParam(kMultipart)) {
        return ReadMultipart(input, contentLength, contentType.GetParam("boundary"));
    }
    return false;
}

bool CgiRequest::ReadMultipart(std::FILE* input, int64_t remaining, std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary);
    StringBuffer output;
    std::string line;
    Part part;
    PartState state = PartState::kBeforeFirst;

    const auto malformed = [&] {
        Error("CGI Error: malformed multipart POST!  (varname=%s;filename=%s)\n", part.name.value_or("null").c_str(),
              part.fileName.value_or("null").c_str());
        return false;
    };
    const auto failedToWrite = [&] {
        Error("CGI Error: failure to write multipart POST!\n");
        return false;
    };
    const auto failedToRead = [&] {
        Error("CGI Error: failed to read posted data.\n");
        return false;
    };
    // The fields that are not uploads become the world's text, which may hold no more than a posted form, both as
    // they arrive and as they are written there.
    size_t fieldBytes = 0;
    size_t encodedBytes = 0;
    const auto fits = [&](size_t more) {
        if (part.IsUpload()) return true;
        fieldBytes += more;
        return fieldBytes <= mostFormBytes;
    };
    const auto storePart = [&] {
        if (part.fileName && !part.spill && !part.Spill()) return false;
        if (!part.IsUpload()) {
            AddFieldName(output, *part.name);
            const std::optional<size_t> encoded = part.AppendValue(output, mostFormBytes - encodedBytes);
            encodedBytes += encoded.value_or(0);
            return encoded.has_value();
        }
        std::rewind(part.spill.get());
        const std::optional<std::string> value = StoreUpload(part.spill.get(), *part.fileName, *part.name);
        if (!value) return false;
        AddFieldName(output, *part.name);
        AppendUrlEncoded(output, *value);
        return true;
    };

    while (remaining >= 1) {
        switch (ReadLine(input, line, remaining, delimiter)) {
            case LineKind::kError: return malformed();
            case LineKind::kBoundary:
                if (state != PartState::kBeforeFirst) {
                    if (!part.name) {
                        InternalBugPrinter("Unexpected multipart boundary\n");
                        return malformed();
                    }
                    if (!storePart()) return failedToWrite();
                    if (encodedBytes > mostFormBytes) return failedToRead();
                }
                part = Part();
                state = PartState::kHeaders;
                continue;
            case LineKind::kOrdinary: break;
        }
        std::string_view text = line;
        switch (state) {
            case PartState::kBeforeFirst: InternalBugPrinter("Expected multipart boundary\n"); return malformed();
            case PartState::kHeaders: {
                if (!text.ends_with(kLineBreak)) {
                    InternalBugPrinter("Multipart header overflow: '%s'\n", line.c_str());
                    return malformed();
                }
                text.remove_suffix(kLineBreak.size());
                if (text.empty()) {
                    state = PartState::kBody;
                } else if (StartsWithNoCase(text, kDisposition)) {
                    QueryParams disposition;
                    disposition.ParseHttpHeaderStr(text.substr(kDisposition.size()));
                    // The last such header names the part alone.
                    part.name = TextOf(disposition.FindParam("name"));
                    part.fileName = TextOf(disposition.FindParam("filename"));
                }
                break;
            }
            case PartState::kBody:
            case PartState::kBodyHeldBreak: {
                const bool holdsBreak = state == PartState::kBodyHeldBreak;
                const bool endsLine = text.ends_with(kLineBreak);
                if (endsLine) text.remove_suffix(kLineBreak.size());
                if (!fits((holdsBreak ? kLineBreak.size() : 0) + text.size())) return failedToRead();
                if (holdsBreak && !part.Append(kLineBreak)) return failedToWrite();
                if (!part.Append(text)) return failedToWrite();
                state = endsLine ? PartState::kBodyHeldBreak : PartState::kBody;
                break;
            }
        }
    }
    paramText = std::move(output);
    return true;
}

}  // namespace orvak::server
