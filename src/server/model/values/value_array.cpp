/*
 * Holds values with a counted reference each, in a fixed room until that fills and in a vector
 * afterwards, and sorts spans of values without touching their counts.
 */
#include "server/model/values/value_array.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "server/model/values/ref_counts.h"

namespace orvak::server {

ValueArray::ValueArray(std::span<const Value> values) {
    for (const Value value : values) Push(value);
}

ValueArray::ValueArray(ValueArray&& other) noexcept {
    *this = std::move(other);
}

ValueArray& ValueArray::operator=(ValueArray&& other) noexcept {
    Clear();
    room = other.room;
    spilled.swap(other.spilled);
    // With its count at 0, the source no longer releases what its room still holds.
    count = std::exchange(other.count, 0);
    return *this;
}

void ValueArray::Push(Value value) {
    if (count < room.size()) {
        room[count] = value;
    } else {
        // The eleventh push first copies the ten from the room, since `data()` reads only the
        // vector once that holds anything.
        if (spilled.empty()) spilled.assign(room.begin(), room.end());
        spilled.push_back(value);
    }
    ++count;
    ValueIncRef(value);
}

void ValueArray::Clear() {
    ValueArrayClear(*this);
    spilled.clear();
    count = 0;
}

void SortValues(std::span<Value> values) {
    std::ranges::stable_sort(values, [](Value a, Value b) {
        // Of 3 and NaN, 3 goes first; two NaNs tie.
        if (a.IsNumber() && b.IsNumber() && std::isnan(b.AsNumber())) return !std::isnan(a.AsNumber());
        return CompareValues(a, b) < 0;
    });
}

}  // namespace orvak::server
