#pragma once

#include "icons/model/icon_context.h"
#include "icons/operations/op_stream.h"

namespace orvak {

/// Streams that name other streams are followed this deep; what lies beyond counts as missing.
inline constexpr size_t kDeepestIconStream = 100;

struct IconPlayOptions {
    size_t start = 0;  ///< Where in the stream to begin.
    bool startFromIcon =
        false;                ///< The icon as it is goes on the stack first. Otherwise the first reference becomes it.
    bool layoutOnly = false;  ///< Only its size, states and frames are wanted.
};

/// Replays the stream into the icon, as far as it makes sense. The resources come from the context; one that is
/// missing, or that leads back to itself, has no states. Whether any operation changed something.
bool PlayIconOpStream(const IconOpStream& stream, QXIcon& icon, IconContext& context, IconPlayOptions options = {});

}  // namespace orvak
