/*
 * Answers a script's question of which atoms lie in a rectangle. ReadArguments sorts the loose
 * arguments into an atom and up to five numbers, BoxOf turns them into a box, either absolute or
 * relative to the center atom, and the atoms found there are returned, with or without the center.
 */
#include "server/builtins/movement/bounds_query.h"

#include <algorithm>
#include <array>

#include "server/model/map/atom_geometry.h"
#include "server/model/values/script_calls.h"

namespace orvak::server {
namespace {

constexpr size_t kNumbersWithLevel = 5;

struct BoundsArguments {
    Value atom;
    std::array<int, kNumbersWithLevel> numbers{};
    size_t numberCount = 0;
};

std::optional<BoundsArguments> ReadArguments(std::span<const Value> args) {
    // Small enough that doubling a number in BoxOf cannot overflow an int.
    constexpr float kLargest = 1 << 28;
    BoundsArguments read;
    for (size_t index = 0; index < args.size(); ++index) {
        const Value argument = args[index];
        if (argument.IsNumber()) {
            if (read.numberCount == read.numbers.size()) continue;
            read.numbers[read.numberCount++] =
                FloatToInt32Clamped(std::clamp(argument.AsNumber(), -kLargest, kLargest));
            continue;
        }
        const bool isAtom = argument.IsNull() || (IsAtomTag(argument.tag) && !argument.Is(ValueTag::kArea));
        // An atom may come first, or second of exactly two arguments, and only once. Null passes
        // as an atom but leaves the place empty, so the source becomes the center.
        if (!isAtom || !read.atom.IsNull() || (index > 0 && args.size() > 2)) return std::nullopt;
        read.atom = argument;
    }
    return read;
}

int SaturatedSum(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

std::optional<MapPixelRect> BoxOf(const BoundsArguments& read, Value center) {
    auto [x, y, width, height, z] = read.numbers;
    // Five numbers are an absolute box even beside an atom. Scripts count from 1 and the map from
    // 0, hence the subtractions.
    if (read.numberCount == kNumbersWithLevel) return MapPixelRect{x - 1, y - 1, width, height, z - 1};
    if (read.numberCount >= 2 && read.atom.IsNull()) return MapPixelRect{x - 1, y - 1, width, height, 0};

    // A single number widens the center's box on every side: 8 moves its corner by -8 and adds 16
    // to each length. With no numbers the box stays as it is.
    if (read.numberCount == 1) {
        width = height = 2 * x;
        x = y = -x;
    }
    const std::optional<MapPixelRect> box = GetAtomAbsPixelPos(center);
    if (!box) return std::nullopt;
    return MapPixelRect{SaturatedSum(box->x, x), SaturatedSum(box->y, y), box->width + width, box->height + height,
                        box->z};
}

}  // namespace

std::vector<Value> BoundsBuiltin(Value src, std::span<const Value> args, Reference reference) {
    const std::optional<BoundsArguments> read = ReadArguments(args);
    if (!read) {
        RuntimeError("Invalid bounds");
        return {};
    }
    const Value center = read->atom.IsNull() ? src : read->atom;
    const std::optional<MapPixelRect> box = BoxOf(*read, center);
    std::vector<Value> atoms = box ? AtomsInPixelRect(*box) : std::vector<Value>();
    if (reference == Reference::kLeftOut) std::erase(atoms, center);
    return atoms;
}

}  // namespace orvak::server
