#pragma once

#include "utils/strings/unicode/ascii.h"

namespace orvak {

constexpr bool IsNameStart(int c) {
    return IsAsciiAlpha(c) || c == '_';
}

constexpr bool IsNameCharacter(int c) {
    return IsAsciiAlnum(c) || c == '_';
}

constexpr bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}

}  // namespace orvak
