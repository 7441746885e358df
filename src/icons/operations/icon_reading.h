#pragma once

#include "icons/model/icon.h"
#include "icons/model/icon_context.h"

// What playing a stream needs of the icon formats, which stand above the operations and define it.

namespace orvak {

/// Reads a file that a stream names into `icon`, by the rules of the context's world. False when it is damaged, of
/// no known format, or itself an operation stream.
[[nodiscard]] bool ReadStreamResource(const IconFileBytes& file, QXIcon& icon, const IconContext& context);

}  // namespace orvak
