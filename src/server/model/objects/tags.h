#pragma once

#include <string_view>

#include "world_format/values/value.h"

// The `tag` var. A tag holds a reference to its object, which therefore lives until it is deleted or untagged.

namespace orvak::server {

/// Anything but a text that is not empty removes the tag.
void SetObjectTag(Value object, Value tag);

/// Null when it has none.
Value GetObjectTag(Value object);

/// `locate(text)`: the object with this tag, or the one that a reference text in square brackets names. Adds no
/// reference.
Value FindTaggedValue(std::string_view text);

}  // namespace orvak::server
