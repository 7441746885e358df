#pragma once

#include <cstdarg>
#include <string>

/// printf-style formatting into `std::string`. A null format gives nothing.
///
/// Numbers in messages and files are 32 bits wide: write them with "%d", "%u" and "%x". Floats that may be NaN go
/// through number_text.h, since "%g" would show the NaN's sign.
namespace orvak {

[[gnu::format(printf, 1, 2)]] std::string StrFormat(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string StrFormatV(const char* format, va_list arguments);

/// The arguments may point into `text`.
[[gnu::format(printf, 2, 3)]] void StrAppendFormat(std::string& text, const char* format, ...);
[[gnu::format(printf, 2, 0)]] void StrAppendFormatV(std::string& text, const char* format, va_list arguments);

}  // namespace orvak
