#pragma once

#include <string>
#include <string_view>

#include "icons/model/icon.h"

// The text inside a native icon file that says which states its sheet holds.

namespace orvak {

/// Tile states are left out.
std::string WriteIconDescription(const QXIcon& icon);

/// Gives the icon its size and its states, with blank frames, and the native type; a text without the begin line does
/// nothing. Lines that make no sense are skipped. False when the text asks for more than an icon can hold.
[[nodiscard]] bool ParseIconDescription(std::string_view text, QXIcon& icon);

}  // namespace orvak
