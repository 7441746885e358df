#pragma once

#include <string>
#include <string_view>

#include "utils/strings/text_functions.h"

// How the texts of a world and of the player read on one line of the terminal.

namespace pravik {

/// A text of the world as it reads on one line: its markup read, its controls left out, its line ends made spaces.
std::string ShownLine(std::string_view text);

/// A typed text as it reads on one line: as it is written, without its controls.
std::string TypedLine(std::string_view text);

/// A word of a command as the text that it stands for: "-" is a space, and a backslash keeps the next character.
std::string WordText(std::string_view word);

/// Names joined for a line of their own.
std::string JoinNames(const auto& names, std::string_view separator) {
    std::string joined;
    for (const auto& name : names) joined += orvak::StrCat(joined.empty() ? "" : separator, name);
    return joined;
}

}  // namespace pravik
