/*
 * Rounds float channels to the nearest byte by adding a half before the cut: 127.6 gives 128.
 */
#include "utils/markup/col_rgba.h"

#include "utils/numbers/conversions.h"

namespace orvak {

ColRGBA ColRGBA::FromColor(float r, float g, float b, float a) {
    const auto round = [](float channel) { return FloatToU8Clamped(channel + 0.5f); };
    return {round(r), round(g), round(b), round(a)};
}

}  // namespace orvak
