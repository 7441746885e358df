#pragma once

#include <functional>
#include <optional>

#include "icons/operations/op_stream.h"

// What a stream will give, worked out without any pixels.

namespace orvak {

struct IconExtent {
    int width = 0;
    int height = 0;

    bool operator==(const IconExtent&) const = default;
};

/// Nothing when `sizeOf` cannot size one of the resources, or the stream is faulty.
std::optional<IconExtent> IconOpStreamSize(const IconOpStream& stream,
                                           const std::function<std::optional<IconExtent>(uint32_t id)>& sizeOf);

/// The most directions that a state can have; all eight for a faulty stream, and 0 for an empty one.
int IconOpStreamDirs(const IconOpStream& stream);

}  // namespace orvak
