/*
 * Sorts out script arguments that may come in either order or be left out, and turns coordinates
 * counted from 1 into ones counted from 0.
 */
#include "server/builtins/movement/view_arguments.h"

#include <utility>

#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

bool IsSize(Value value) {
    return value.IsNumber() || value.IsString();
}

int Coordinate(Value value) {
    return FloatToInt16Clamped(ValueToFloat(value)) - 1;
}

}  // namespace

ViewArguments ReadViewArguments(Value center, Value size, Value usr) {
    // A mob given second, after null or a number, becomes the center. Null followed by 5 is left
    // alone: the center is then usr and the size 5.
    if (IsSize(center) || (center.IsNull() && !IsSize(size))) std::swap(center, size);
    return {center.IsNull() ? usr : center, size.IsNull() ? std::nullopt : ViewSizeFromValue(size)};
}

TurfPoint ReadCoordinates(std::span<const Value> coordinates) {
    return {Coordinate(coordinates[0]), Coordinate(coordinates[1]), Coordinate(coordinates[2])};
}

TurfBox ReadBlockArguments(std::span<const Value> coordinates) {
    // The spans are read without a length check, so a block needs six values.
    const auto far = [&](size_t axis) {
        return Coordinate(coordinates[coordinates[axis + 3].IsNumber() ? axis + 3 : axis]);
    };
    return {ReadCoordinates(coordinates), {far(0), far(1), far(2)}};
}

}  // namespace orvak::server
