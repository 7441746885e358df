#include "client/front_end.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/zalk_client.h"
#include "client/hub/client_hub_link.h"
#include "client/zalk_client_core.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"

namespace orvak::client {
namespace {

// The format of a console line is the client's own markup, while each text that a "%s" stands for is a name, an
// address or a message that some other side may have chosen: each conversion is formatted on its own, and what a text
// conversion makes is written as it reads.

constexpr std::string_view kFlagMarks = "-+ #0";
constexpr std::string_view kLengthMarks = "hljztL";

#pragma GCC diagnostic push
// The one conversion is cut from a format that the compiler has already checked against its arguments.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename Value>
std::string FormatOne(const std::string& conversion, Value value) {
    return StrFormat(conversion.c_str(), value);
}
#pragma GCC diagnostic pop

std::string FormatSigned(const std::string& conversion, std::string_view length, va_list* arguments) {
    if (length == "l") return FormatOne(conversion, va_arg(*arguments, long));
    if (length == "ll") return FormatOne(conversion, va_arg(*arguments, long long));
    if (length == "z" || length == "t") return FormatOne(conversion, va_arg(*arguments, ptrdiff_t));
    if (length == "j") return FormatOne(conversion, va_arg(*arguments, intmax_t));
    return FormatOne(conversion, va_arg(*arguments, int));
}

std::string FormatUnsigned(const std::string& conversion, std::string_view length, va_list* arguments) {
    if (length == "l") return FormatOne(conversion, va_arg(*arguments, unsigned long));
    if (length == "ll") return FormatOne(conversion, va_arg(*arguments, unsigned long long));
    if (length == "z" || length == "t") return FormatOne(conversion, va_arg(*arguments, size_t));
    if (length == "j") return FormatOne(conversion, va_arg(*arguments, uintmax_t));
    return FormatOne(conversion, va_arg(*arguments, unsigned));
}

/// What one conversion of the format makes of its argument, which it takes from `arguments`.
std::string FormatArgument(const std::string& conversion, char kind, std::string_view length, va_list* arguments) {
    switch (kind) {
        case '%': return "%";
        case 's': {
            const char* text = va_arg(*arguments, const char*);
            return AsMarkup(FormatOne(conversion, text ? text : ""));
        }
        case 'c': return AsMarkup(FormatOne(conversion, va_arg(*arguments, int)));
        case 'd':
        case 'i': return FormatSigned(conversion, length, arguments);
        case 'u':
        case 'x':
        case 'X':
        case 'o': return FormatUnsigned(conversion, length, arguments);
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == "L") return FormatOne(conversion, va_arg(*arguments, long double));
            return FormatOne(conversion, va_arg(*arguments, double));
        case 'p': return FormatOne(conversion, va_arg(*arguments, void*));
        default: return {};
    }
}

/// The console text of a format and its arguments, the texts among them written as they read.
std::string ConsoleText(const char* format, va_list given) {
    va_list arguments;
    va_copy(arguments, given);
    std::string text;
    std::string_view rest = format ? format : "";
    for (size_t percent = rest.find('%'); percent != std::string_view::npos; percent = rest.find('%')) {
        text += rest.substr(0, percent);
        rest.remove_prefix(percent + 1);
        std::string conversion = "%";
        const auto take = [&](std::string_view marks) {
            const size_t end = std::min(rest.find_first_not_of(marks), rest.size());
            conversion += rest.substr(0, end);
            const std::string_view taken = rest.substr(0, end);
            rest.remove_prefix(end);
            return taken;
        };
        // A width or a precision of "*" is an argument of its own, written into the conversion as its number.
        const auto takeNumber = [&](bool precision) {
            if (!rest.starts_with('*')) return static_cast<void>(take("0123456789"));
            rest.remove_prefix(1);
            const int number = va_arg(arguments, int);
            if (precision && number < 0) return static_cast<void>(conversion.pop_back());
            conversion += std::to_string(number);
        };
        take(kFlagMarks);
        takeNumber(false);
        if (rest.starts_with('.')) {
            rest.remove_prefix(1);
            conversion += '.';
            takeNumber(true);
        }
        const std::string_view length = take(kLengthMarks);
        if (rest.empty()) break;
        const char kind = rest.front();
        rest.remove_prefix(1);
        conversion += kind;
        text += FormatArgument(conversion, kind, length, &arguments);
    }
    text += rest;
    va_end(arguments);
    return text;
}

}  // namespace

ZalkClient* FrontEnd() {
    ZalkClientCore* client = TheClient();
    return client ? &client->owner : nullptr;
}

void FrontEndPuts(std::string_view text, bool failure) {
    if (ZalkClient* front = FrontEnd()) front->Puts_CIO(text, failure);
}

void ClientPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = ConsoleText(format, arguments);
    va_end(arguments);
    FrontEndPuts(text);
}

std::string AsMarkup(std::string_view text) {
    return StringEditor().AddHtmlEncoded(text).DetachStr();
}

void FrontEndStatus(std::string_view text) {
    if (ZalkClient* front = FrontEnd()) front->PutsStatus_CIO(text);
}

void ClientStatusPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = StrFormatV(format, arguments);
    va_end(arguments);
    FrontEndStatus(text);
}

bool FrontEndControl(std::string_view text, bool flag) {
    if (ZalkClient* front = FrontEnd()) return front->Control_CIO(text, flag);
    // The client is gone: all that the pager can still do for it is close its splash.
    return ClientHubPutsPager(kCloseSplash, "", 0);
}

}  // namespace orvak::client
