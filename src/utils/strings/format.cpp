/*
 * Formats printf-style text through StrFormatV, which the other functions reach with their
 * arguments as a va_list. Appending formats into a separate string first and then adds that to the
 * target.
 */
#include "utils/strings/format.h"

#include <cstdio>

namespace orvak {

std::string StrFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = StrFormatV(format, arguments);
    va_end(arguments);
    return text;
}

std::string StrFormatV(const char* format, va_list arguments) {
    if (!format) return {};

    // Most texts fit here, and are formatted only once.
    char firstTry[512];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first try works on a copy and leaves the
    // arguments fresh for the second.
    va_copy(copy, arguments);
    const int result = std::vsnprintf(firstTry, sizeof firstTry, format, copy);
    va_end(copy);
    if (result < 0) return {};

    const auto length = static_cast<size_t>(result);
    // The result does not count the terminator: 511 bytes still fit, 512 need the second pass.
    if (length < sizeof firstTry) return {firstTry, length};
    std::string text(length, '\0');
    std::vsnprintf(text.data(), length + 1, format, arguments);
    return text;
}

void StrAppendFormat(std::string& text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    StrAppendFormatV(text, format, arguments);
    va_end(arguments);
}

void StrAppendFormatV(std::string& text, const char* format, va_list arguments) {
    text += StrFormatV(format, arguments);
}

}  // namespace orvak
