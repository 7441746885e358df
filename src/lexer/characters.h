#pragma once

#include <array>

#include "utils/strings/unicode/ascii.h"

namespace orvak {

constexpr bool IsNameStart(int c) {
    return IsAsciiAlpha(c) || c == '_';
}

/// The lexer asks this of every character of every name, so it is one look into a table. Each file that uses it has
/// its own copy, which it reaches directly.
constexpr std::array<bool, 256> kNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = IsAsciiAlnum(c) || c == '_';
    return table;
}();

/// Also for a code point or the end of input.
constexpr bool IsNameCharacter(int c) {
    return static_cast<unsigned>(c) < kNameCharacters.size() && kNameCharacters[static_cast<unsigned>(c)];
}
/// The same for a byte of the source.
constexpr bool IsNameByte(char c) {
    return kNameCharacters[static_cast<unsigned char>(c)];
}

constexpr bool IsBlank(int c) {
    return c == ' ' || c == '\t';
}

}  // namespace orvak
