#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "world_format/values/value.h"

namespace orvak::server {

/// Values with a reference each, for arguments and scratch work. The first few need no allocation.
class ValueArray {
public:
    ValueArray() = default;
    explicit ValueArray(std::span<const Value> values);
    ValueArray(ValueArray&& other) noexcept;
    ValueArray& operator=(ValueArray&& other) noexcept;
    ~ValueArray() { Clear(); }

    /// Adds a reference.
    void Push(Value value);

    /// Releases the values, from the last to the first.
    void Clear();

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Value* data() { return spilled.empty() ? room.data() : spilled.data(); }
    const Value* data() const { return spilled.empty() ? room.data() : spilled.data(); }
    Value* begin() { return data(); }
    Value* end() { return data() + count; }
    const Value* begin() const { return data(); }
    const Value* end() const { return data() + count; }
    Value operator[](size_t index) const { return data()[index]; }

private:
    std::array<Value, 10> room;
    std::vector<Value> spilled;  ///< All the values, once the room is too small.
    size_t count = 0;
};

/// Into the order of `CompareValues`, with NaN after every other number.
void SortValues(std::span<Value> values);

}  // namespace orvak::server
