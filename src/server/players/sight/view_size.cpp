/*
 * Reads both forms of a view size into side lengths that are not negative and are capped before
 * they reach an int.
 */
#include <algorithm>

#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/players/sight/view_queries.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/size_text.h"

namespace orvak::server {

std::optional<ViewSize> ViewSizeFromValue(Value size) {
    if (size.IsNumber()) {
        // A radius of 7 gives 15 tiles and 0 gives 1. A negative radius gives 0, an empty view,
        // and the clamp to a byte limits the side to 255.
        const int side = std::max(2 * FloatToInt8Clamped(size.AsNumber()) + 1, 0);
        return ViewSize{side, side};
    }
    if (const std::optional<TextSize> sides = size.IsString() ? ParseViewSize(StringText(size.datum)) : std::nullopt) {
        const auto side = [](uint32_t tiles) { return static_cast<int>(std::min<uint32_t>(tiles, INT16_MAX)); };
        return ViewSize{side(sides->width), side(sides->height)};
    }
    RuntimeError("invalid view size");
    return std::nullopt;
}

}  // namespace orvak::server
