#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "world_format/code/opcodes.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// The cases of one `switch`. They are numbered in the order of the code: ranges, constants, and last the default.
class SwitchTable {
public:
    /// `words` are a whole, verified Switch or SwitchRanges instruction.
    SwitchTable(std::span<const CodeWord> words, bool nullIsZero);

    /// Where each case goes on, in steps from the switch, by the number of the case.
    void SetDistances(std::span<const int32_t> distances);

    /// How far the switch jumps for the value: to the first case that matches.
    int32_t Distance(Value value) const {
        if (!onlyListed) [[unlikely]]
            return distances[FindAmongAll(value)];
        const Value key = Key(value);
        for (const Constant& constant : listed) {
            if (constant.value == key) return constant.distance;
        }
        return defaultDistance;
    }

private:
    struct Range {
        float low;
        float high;
    };

    struct Constant {
        Value value;
        uint32_t index;
        int32_t distance = 0;
    };

    /// Up to this many constants are looked through in order, which is quicker than hashing them.
    static constexpr size_t kMostListedConstants = 8;

    Value Key(Value value) const { return nullIsZero && value.IsNull() ? MakeNumberValue(0) : value; }

    uint32_t FindAmongAll(Value value) const;

    bool nullIsZero;
    std::vector<Range> ranges;
    std::vector<Constant> listed;  ///< Each value once, with its first case; empty when `constants` holds them.
    std::unordered_map<Value, uint32_t, ValueHash> constants;
    uint32_t defaultCase = 0;
    std::vector<int32_t> distances;
    int32_t defaultDistance = 0;
    bool onlyListed = false;  ///< There are no ranges, and the constants are listed.
};

}  // namespace orvak::server
