#pragma once

#include <span>

#include "server/players/sight/view_queries.h"

// The arguments of `view()`, `range()`, `block()` and their kin.

namespace orvak::server {

struct ViewArguments {
    Value center;
    std::optional<ViewSize> size;  ///< Nothing for the default.
};

/// A center and a size, in either order. Without a center it is `usr`.
ViewArguments ReadViewArguments(Value first, Value second, Value usr);

/// x, y and z, counted from 1.
TurfPoint ReadCoordinates(std::span<const Value> coordinates);

struct TurfBox {
    TurfPoint first;
    TurfPoint second;
};

/// x1, y1, z1, x2, y2, z2, counted from 1. A coordinate of the second corner that is no number is that of the first.
TurfBox ReadBlockArguments(std::span<const Value> coordinates);

}  // namespace orvak::server
