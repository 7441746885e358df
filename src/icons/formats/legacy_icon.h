#pragma once

#include <optional>

#include "icons/model/icon.h"
#include "utils/bytes/byte_reader.h"

// The binary format that icons had before they were PNG sheets: 32 by 32 pixels, one palette. It is no longer written.

namespace orvak {

bool IsLegacyIconFile(ByteView file);

/// What the header says; nothing when that is 0.
std::optional<int> LegacyIconDirs(ByteView file);

/// A failure leaves the icon without states.
[[nodiscard]] bool ReadLegacyIcon(ByteView file, QXIcon& icon);

}  // namespace orvak
